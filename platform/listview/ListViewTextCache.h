#pragma once

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <unordered_map>

// Cell texts laid out once, elided to their width and prepared for drawing, kept across paints:
// a repaint of an unchanged view lays out no text. An owner-data source builds its texts anew on
// every paint, so texts are found by what they say and the width they were elided to, not by row.
//
// Every text is laid out in one font, resolution and direction; a paint in others drops them all.
// Once the cache holds twice the texts it kept at its last sweep, what neither this paint nor the
// last one asked for goes, at most once a paint: it keeps a few times the texts of the views
// painted lately, never more than kMaxTexts, whatever the count of rows scrolled through. Beyond
// that, texts are laid out for the one drawing.
class ListViewTextCache {
public:
    // A text as it is drawn in a box of widthPx: elided on the right when it does not fit.
    struct Text {
        QStaticText staticText;
        // Its laid-out size, for centring it in the box.
        QSize sizePx;
        // Where it starts, right of the box's left: the alignment's offset in the box. The
        // prepared text starts at its own left whatever the alignment.
        qreal xOffsetPx = 0;
        // Where its glyphs' ink may reach, from the point it is drawn at.
        QRectF inkPx;
        std::uint64_t lastPaint = 0;
    };

    static constexpr qsizetype kMinTexts = 256;
    static constexpr qsizetype kMaxTexts = 4096;

    // Starts a paint of texts in font at dpi, laid out in direction and aligned by alignment
    // (made visual).
    void beginPaint(const QFont& font, int dpi, Qt::LayoutDirection direction, Qt::Alignment alignment);

    // text prepared for a box widthPx wide: from the cache, or laid out now. The reference holds
    // until the next call.
    const Text& text(const QString& text, int widthPx);

    qsizetype size() const { return static_cast<qsizetype>(m_texts.size()); }
    // How many texts were laid out, since the cache was made.
    std::uint64_t textsLaidOut() const { return m_textsLaidOut; }

private:
    struct Key {
        QString text;
        int widthPx;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHashMulti(0, key.text, key.widthPx); }
    };

    Text prepare(const QString& text, int widthPx);
    // Drops the texts that neither this paint nor the last one asked for, and sets the size to
    // sweep at next.
    void sweep();

    // Not a QHash: a QHash that runs out of memory while it grows ends the program.
    std::unordered_map<Key, Text, KeyHash> m_texts;
    QFont m_font;
    int m_dpi = 0;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    std::uint64_t m_paint = 0;
    qsizetype m_sweepAt = kMinTexts;
    std::uint64_t m_sweptInPaint = 0;
    std::uint64_t m_textsLaidOut = 0;
    // A text prepared while the cache is full of the current paint's texts.
    Text m_uncached;
};
