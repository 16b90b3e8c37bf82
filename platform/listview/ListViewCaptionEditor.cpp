#include "ListViewCaptionEditor.h"

#include "ListViewFaults.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

ListViewCaptionEditor::ListViewCaptionEditor(QWidget* viewport, QWidget* control)
    : m_viewport(viewport)
    , m_control(control)
{
}

namespace {

// The editor taking its text now, if any (only the GUI thread opens editors).
const QObject* g_filling = nullptr;

} // namespace

bool ListViewCaptionEditor::isFilling(const QObject* lineEdit)
{
    return lineEdit && lineEdit == g_filling;
}

QLineEdit* ListViewCaptionEditor::lineEdit() const
{
    return isOpen() ? m_lineEdit.data() : nullptr;
}

bool ListViewCaptionEditor::hasFocus() const
{
    return isOpen() && m_lineEdit && m_lineEdit->hasFocus();
}

void ListViewCaptionEditor::open(int row, const QString& text, const QString& name)
{
    if (!m_lineEdit) {
        m_lineEdit = new QLineEdit(m_viewport);
        QStyle* style = m_control->style();
        m_lineEdit->setFrame(style->styleHint(QStyle::SH_ItemView_DrawDelegateFrame, nullptr, m_control));
        // The text starts where the row painted it, so that it does not jump when the edit begins:
        // the style draws an item's text a focus-frame margin plus one pixel into its rectangle,
        // a line edit its text two pixels (QLineEdit's fixed margin) inside its frame.
        constexpr int lineEditTextMarginPx = 2;
        const int framePx = m_lineEdit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_lineEdit)
                                                   : 0;
        const int itemTextMarginPx = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_control) + 1;
        m_lineEdit->setTextMargins(std::max(0, itemTextMarginPx - lineEditTextMarginPx - framePx), 0, 0, 0);
        m_lineEdit->setAutoFillBackground(true);
        // The line edit outlives this inside its parent's destructor: its last focus-out must
        // not come here.
        m_backLinks.installEventFilter(m_lineEdit, this);
    }
    m_row = row;
    m_lineEdit->setAccessibleName(name);
    // The text first, unheard, and the focus after: a screen reader then meets a field that holds
    // its text, all selected, and reads it as a line edit's ("test text. xy selected."). Heard,
    // the text's changes before the focus would take the screen reader there silently, and after
    // it they read as a deletion and an insertion of text the user never typed.
    {
        // Heard again however the filling ends: a text that cannot be made throws on through.
        struct Filling {
            explicit Filling(const QObject* lineEdit) { g_filling = lineEdit; }
            ~Filling() { g_filling = nullptr; }
        } filling(m_lineEdit);
        m_lineEdit->setText(text);
        m_lineEdit->selectAll();
    }
    m_lineEdit->show();
    m_lineEdit->setFocus(Qt::OtherFocusReason);
}

void ListViewCaptionEditor::place(const QRect& rect)
{
    if (!isOpen() || !m_lineEdit)
        return;
    if (rect.isEmpty())
        m_lineEdit->move(-m_lineEdit->width() - 1, -m_lineEdit->height() - 1);
    else
        m_lineEdit->setGeometry(rect);
}

void ListViewCaptionEditor::close(End how)
{
    if (!isOpen())
        return;
    const int row = m_row;
    m_row = -1; // first: hiding the line edit below sends its focus-out again
    const QString text = m_lineEdit ? m_lineEdit->text() : QString();
    if (m_lineEdit) {
        // A focus that went elsewhere stays there; from the editor it goes back to the control.
        if (m_lineEdit->hasFocus())
            m_control->setFocus(Qt::OtherFocusReason);
        m_lineEdit->hide();
    }
    emit finished(row, text, how == End::Commit);
}

bool ListViewCaptionEditor::eventFilter(QObject* watched, QEvent* event)
{
    return guardListViewEvent(m_control, false, [&]() -> bool {
        if (watched != m_lineEdit || !isOpen())
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
                return false;
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept(); // the editor's keys, not a window's shortcuts
                return true;
            }
            close(key == Qt::Key_Escape ? End::Cancel : End::Commit);
            return true;
        }
        case QEvent::FocusIn:
            emit focusChanged();
            return false;
        case QEvent::FocusOut: {
            // A popup (the line edit's context menu) or a switch to another window keeps the edit
            // open, as in Qt's item views; any other loss of the focus ends it with the text.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                close(End::Commit);
            emit focusChanged();
            return false;
        }
        default:
            return false;
        }
    });
}
