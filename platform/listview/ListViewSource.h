#pragma once

#include <QString>
#include <QVarLengthArray>

#include <exception>

// One cell as the control draws it: its text and, for column 0, the small image in front of it.
struct ListViewCell {
    QString text;
    int imageIndex = -1; // into the control's small images; -1 (or out of range) draws none
};

// One row as the source gives it: the text of each column, the caption first, and the small image
// in front of the caption.
struct ListViewRow {
    QVarLengthArray<QString, 4> texts;
    int imageIndex = -1;

    void clear()
    {
        texts.clear();
        imageIndex = -1;
    }

    // Empty for a column beyond the texts given; only column 0 has the image.
    ListViewCell cell(int column) const
    {
        if (column < 0 || column >= texts.size())
            return {};
        return {texts[column], column == 0 ? imageIndex : -1};
    }
};

// Where the control's rows come from. The control knows rows only by index: it stores nothing per
// row and asks the source for the rows it paints or reads, a whole row at a time.
class ListViewSource {
public:
    virtual ~ListViewSource() = default;

    // Fills out, which arrives empty, with the texts and image of row index, 0 <= index <
    // itemCount(). A source that builds rows on demand builds the row once for each call. It may
    // throw: the control then paints or reads the row without texts and hands the failure to
    // eventFailed once it is done.
    virtual void row(int index, ListViewRow& out) = 0;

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

    // The row count, asked for once after the source said its rows grew
    // (ListViewControl::setItemCountPending), before the control next needs it.
    virtual int pendingItemCount() { return 0; }

    // The control was told to expect about count rows (bounded, never negative).
    virtual void reserveRows(int count) { (void)count; }

    // An exception came out of the control's own handling of an event or a paint (memory ran out
    // in it, or row() threw); the control went on without what failed, a row of a paint drawn
    // without texts. The source reports it, later if it would show a modal box: the control may be
    // inside a paint.
    virtual void eventFailed(std::exception_ptr error) { (void)error; }
};
