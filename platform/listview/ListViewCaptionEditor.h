#pragma once

#include "BackLinks.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QLineEdit;
class QWidget;

// The in-place editor of one row's caption: a QLineEdit on the control's viewport, made on first
// use. Enter, or the focus leaving it, ends the edit with its text; Esc ends it without. Whoever
// ends it, the control hears of it once, through finished().
class ListViewCaptionEditor final : public QObject {
    Q_OBJECT

public:
    enum class End { Commit, Cancel };

    // control: where the focus goes back when Enter or Esc ends the edit.
    ListViewCaptionEditor(QWidget* viewport, QWidget* control);

    bool isOpen() const { return m_row >= 0; }
    int row() const { return m_row; } // -1 when closed
    QLineEdit* lineEdit() const;      // nullptr when closed
    bool hasFocus() const;

    // Shows the editor holding text, all selected, and gives it the focus; place() puts it over
    // the row. name is what accessibility clients call it: the column's caption, as a screen reader
    // names a field after its label.
    void open(int row, const QString& text, const QString& name);
    // Keeps the editor over its row's text. An empty rect (the row scrolled out of view) parks it
    // just outside the viewport, still focused and holding its text: hiding it would move the
    // focus on and so end the edit.
    void place(const QRect& rect);
    void close(End how);

    // Whether lineEdit, a caption editor, is taking the text it opens with: accessibility clients
    // hear nothing of it meanwhile (its interface is not valid), so that the text is simply there
    // when it takes the focus.
    static bool isFilling(const QObject* lineEdit);

signals:
    void finished(int row, const QString& text, bool committed);
    // The editor gained or lost the focus (the selection shows while it has it).
    void focusChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_viewport;
    QWidget* m_control;
    // A child of the viewport, which may be destroyed first.
    QPointer<QLineEdit> m_lineEdit;
    int m_row = -1;
    BackLinks m_backLinks;
};
