#pragma once

#include "ListViewCaptionEditor.h"
#include "ListViewControl.h"

#include <QBasicTimer>
#include <QObject>

// In-place editing of a ListViewControl row's caption: what starts an edit (editRow() with its
// trigger), the editor over the caption while it is open, and how the edit ends (stopEditing(),
// or the editor's own keys and focus). The source gets the text of an edit that ends with it.
//
// A click on the row that was already selected, in the control that already had the focus, edits
// it once the double-click interval has passed: a double-click is no edit. Any other input in
// that interval (a key, another press, the focus leaving) drops the waiting edit; this class sees
// that input itself, through event filters on the control and its viewport.
class ListViewEditing final : public QObject {
    Q_OBJECT

public:
    using End = ListViewCaptionEditor::End;
    enum class Trigger {
        Request,         // the program asked: ListViewControl::editRow()
        EditKey,         // F2 on the focused row
        SelectedClicked, // a click on the already selected row; waits out the double-click interval
    };

    explicit ListViewEditing(ListViewControl* control);

    // The one way an edit starts. Nothing opens in a read-only control, without a source, or for
    // a row that does not exist or is already being edited; an edit of another row ends first,
    // with its text.
    void editRow(int row, Trigger trigger);
    // Ends the open edit, if any; a click edit still waiting is not affected.
    void stopEditing(End how) { m_editor.close(how); }
    // Drops a click edit that is waiting out the double-click interval.
    void dropDelayedEdit();
    // The count dropped to count: an edit of a row beyond ends without its text, a click edit
    // waiting for one is dropped.
    void rowsRemovedFrom(int count);

    bool isOpen() const { return m_editor.isOpen(); }
    int row() const { return m_editor.row(); } // -1 when closed
    QLineEdit* lineEdit() const { return m_editor.lineEdit(); }
    bool hasFocus() const { return m_editor.hasFocus(); }

    bool isReadOnly() const { return m_readOnly; }
    // Switching it on cancels an open edit and drops a waiting one.
    void setReadOnly(bool readOnly);

    // Keeps the editor over its row's caption text after the row moved or changed shape.
    void updateGeometry();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void open(int row);
    void editorFinished(int row, const QString& text, bool committed);
    QRect editorRect() const;

    ListViewControl* m_control;
    ListViewCaptionEditor m_editor;
    // The edited row's caption cell as it was when the edit began: its image places the editor.
    ListViewCell m_editedCaption;
    bool m_readOnly = false;

    // The click gesture: the row a press hit while it was already selected, then the row waiting
    // out the double-click interval after the release over it.
    int m_pressedSelectedRow = -1;
    int m_delayedRow = -1;
    QBasicTimer m_delayTimer;
    // Set while the focus came with the mouse press being handled: that click only selects. A timer
    // of no delay ends it once that event is over (it allocates nothing of ours, so memory running
    // out cannot leave the mark set; a posted call would need its memory).
    bool m_focusFromPress = false;
    QBasicTimer m_focusFromPressEnd;
};
