#pragma once

#include <QString>

#include <exception>

// One cell as the source gives it: its text and, for column 0, the small image in front of it.
struct ListViewCell {
    QString text;
    int imageIndex = -1; // into the control's small images; -1 (or out of range) draws none
};

// Where the control's rows come from. The control knows rows only by index: it stores nothing per
// row and asks the source for the cells it paints or reads.
class ListViewSource {
public:
    virtual ~ListViewSource() = default;

    // The cell (row, column), 0 <= row < itemCount(). For each row the control asks column 0 first,
    // then the following columns in order; a source that builds rows on demand builds the row on its
    // column-0 request and must still answer right when asked for another column first.
    virtual ListViewCell cell(int row, int column) = 0;

    // The in-place editor ended (not cancelled) with text as row's new caption.
    virtual void captionEdited(int row, const QString& text) = 0;

    // Incremental search: the first row at or after from, wrapping around, whose caption starts with
    // prefix (case-insensitive), or -1. A source that cannot search without walking every row
    // (owner data) answers -1 at once.
    virtual int findCaption(int from, const QString& prefix)
    {
        (void)from;
        (void)prefix;
        return -1;
    }

    // The control was told to expect about count rows (bounded, never negative).
    virtual void reserveRows(int count) { (void)count; }

    // An exception came out of the control's own handling of an event or a paint (memory ran out
    // in it, or cell() threw); the control went on without what failed, a row of a paint drawn
    // without texts. The source reports it, later if it would show a modal box: the control may be
    // inside a paint.
    virtual void eventFailed(std::exception_ptr error) { (void)error; }
};
