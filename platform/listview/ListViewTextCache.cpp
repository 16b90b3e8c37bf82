#include "ListViewTextCache.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

void ListViewTextCache::beginPaint(const QFont& font, int dpi, Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    if (font != m_font || dpi != m_dpi || direction != m_direction || alignment != m_alignment) {
        m_texts.clear();
        m_sweepAt = kMinTexts;
        m_font = font;
        m_dpi = dpi;
        m_direction = direction;
        m_alignment = alignment;
    }
    ++m_paint;
}

const ListViewTextCache::Text& ListViewTextCache::text(const QString& text, int widthPx)
{
    Key key{text, widthPx};
    if (auto found = m_texts.find(key); found != m_texts.end()) {
        found->second.lastPaint = m_paint;
        return found->second;
    }
    if (size() >= m_sweepAt && m_sweptInPaint != m_paint)
        sweep();
    if (size() >= kMaxTexts) {
        m_uncached = prepare(text, widthPx);
        return m_uncached;
    }
    Text& added = m_texts.emplace(std::move(key), prepare(text, widthPx)).first->second;
    added.lastPaint = m_paint;
    return added;
}

ListViewTextCache::Text ListViewTextCache::prepare(const QString& text, int widthPx)
{
    ++m_textsLaidOut;
    // Laid out as the style lays out an item view's text: one line, elided on the right when
    // it does not fit.
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(m_direction);
    option.setAlignment(m_alignment);
    QTextLayout layout(text, m_font);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(widthPx);
    layout.endLayout();
    QString shown = text;
    if (line.naturalTextWidth() > widthPx) {
        shown = QFontMetrics(m_font).elidedText(text, Qt::ElideRight, widthPx);
        layout.setText(shown);
        layout.beginLayout();
        line = layout.createLine();
        line.setLineWidth(widthPx);
        layout.endLayout();
    }

    Text prepared;
    prepared.sizePx = layout.boundingRect().size().toSize();
    prepared.xOffsetPx = line.naturalTextRect().x();
    // The glyphs' bounding boxes from the baseline, a pixel wider on every side for rounding.
    prepared.inkPx = QFontMetricsF(m_font).boundingRect(shown).translated(0, line.ascent()).adjusted(-1, -1, 1, 1);
    // Its own line starts at the left whatever the alignment: the offset above puts it in place.
    QTextOption staticOption;
    staticOption.setWrapMode(QTextOption::ManualWrap);
    staticOption.setTextDirection(m_direction);
    prepared.staticText.setText(shown);
    prepared.staticText.setTextFormat(Qt::PlainText);
    prepared.staticText.setTextOption(staticOption);
    return prepared;
}

void ListViewTextCache::sweep()
{
    // The last paint's texts stay too: a paint of part of the view asks for part of its texts.
    std::erase_if(m_texts, [this](const auto& entry) { return entry.second.lastPaint + 1 < m_paint; });
    m_sweptInPaint = m_paint;
    m_sweepAt = std::clamp<qsizetype>(2 * size(), kMinTexts, kMaxTexts);
}
