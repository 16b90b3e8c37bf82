#pragma once

#include "BackLinks.h"
#include "Controls.h"
#include "ListItems.h"

#include <functional>
#include <memory>
#include <vector>

class ListViewControl;
class TImageList;
class TListView;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// A column of a list view (report style): header caption, width, header image and a user value.
// The control's header holds the caption, the width (which the user may drag) and the image; the
// column keeps only its user value.
class TListColumn : public TObject {
public:
    // The column's position in its list view's Columns, 0 for the first.
    int Index() const;

    AnsiString Caption() const;
    void SetCaption(const AnsiString& caption);
    int Width() const;
    void SetWidth(int width);
    // The header shows this image of the list view's SmallImages left of the caption; -1 shows none.
    // Setting the value it already has does nothing.
    int ImageIndex() const;
    void SetImageIndex(int imageIndex);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

private:
    friend class TListColumns;
    explicit TListColumn(TListView* listView) : m_listView(listView) {}

    TListView* m_listView;
    int m_tag = 0;
};

class TListColumns {
public:
    explicit TListColumns(TListView* listView) : m_listView(listView) {}

    // The columns the control's header has: it holds the count, this list only their objects.
    int Count() const;
    // Raises EListError outside 0 .. Count() - 1.
    TListColumn* Items(int index) const;
    TListColumn* operator[](int index) const { return Items(index); }
    // Appends a column: empty caption, width 50, ImageIndex -1, Tag 0.
    TListColumn* Add();
    int IndexOf(const TListColumn* column) const;

private:
    TListView* m_listView;
    std::vector<std::unique_ptr<TListColumn>> m_columns; // by position, one for each of the header's
};

// The class library's list view: stored items or owner data, report or list style, on our own
// list-view control.
class TListView : public TWinControl, private TListItemsHost {
public:
    using TDataEvent = std::function<void(TObject* Sender, TListItem* Item)>;
    using TColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;

    explicit TListView(TComponent* owner);
    ~TListView() override;

    ListViewControl* Control() const { return m_control; }

    TListItems* Items() { return &m_items; }
    TListColumns* Columns() { return &m_columns; }

    TViewStyle ViewStyle() const { return m_viewStyle; }
    // vsReport and vsList; the icon styles show as list style.
    void SetViewStyle(TViewStyle style);

    // Owner data: the list stores only a count and raises OnData for each row it needs.
    bool OwnerData() const { return m_items.OwnerData(); }
    void SetOwnerData(bool ownerData);

    TImageList* SmallImages() const { return m_smallImages; }
    void SetSmallImages(TImageList* images);

    // The item count hint: passed to the control when it differs from the last value, unchanged,
    // whatever its sign.
    int AllocBy() const { return m_allocBy; }
    void SetAllocBy(int allocBy);

    // Settings the form description may give; the control supports one selected row only, so
    // MultiSelect must stay false. The control keeps them.
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    // Headers act as buttons and raise OnColumnClick; without it they are plain labels.
    bool ColumnClick() const;
    void SetColumnClick(bool columnClick);
    bool HideSelection() const;
    void SetHideSelection(bool hideSelection);
    // The small images whose showing in a column header means the list is sorted by that column,
    // ascending or descending (-1: none, the default). The list draws them as any header image;
    // accessibility clients hear the header's sort order from them.
    int SortAscendingImage() const;
    void SetSortAscendingImage(int imageIndex);
    int SortDescendingImage() const;
    void SetSortDescendingImage(int imageIndex);

    // The selected and the focused item (in an owner-data list, the temporary item filled for that
    // row, which raises OnData), or nullptr. Setting nullptr clears; an item of another list, or
    // a temporary item that holds no row, counts as nullptr.
    TListItem* Selected();
    void SetSelected(TListItem* item);
    TListItem* ItemFocused();
    void SetItemFocused(TListItem* item);

    // Sorts the stored items with SortProc, handing lParam to every call; returns whether it sorted
    // (never in an owner-data list, nor without a SortProc). Equal items keep their order; the
    // selected and the focused item stay so. An exception out of SortProc leaves the list as it was
    // and goes on to the caller.
    bool CustomSort(TLVCompare SortProc, intptr_t lParam);

    // Marks the whole list view for repainting.
    void Invalidate();
    void Repaint() { Invalidate(); }

    // Events.
    TDataEvent OnData;
    TColumnClickEvent OnColumnClick;

private:
    friend class TListColumn;
    friend class TListColumns;
    class Source;

    // TListItemsHost
    void ItemsCountChanged(int count) override;
    void ItemsCountPending(TListItems& items) override;
    void ItemsOwnerDataCountSet(int count) override;
    void ItemsCountHint(int count) override;
    void ItemChanged(int index) override;
    void ItemsUpdateBegun() override;
    void ItemsUpdateEnded() override;
    TListItem* ItemsOwnerDataItem(int index) override;
    void ItemsMemoryKept() override;

    // Prepares the temporary item for row index and raises OnData, whose exception goes to the
    // application's handler (Report) or on to the caller (Throw).
    enum class OnDataFault { Report, Throw };
    TListItem* fillOwnerDataItem(int index, OnDataFault fault = OnDataFault::Report);
    // The row an item stands for in this list, or -1.
    int rowOf(const TListItem* item);
    // The item at row (in an owner-data list the temporary item, filled for it), or nullptr
    // outside the rows.
    TListItem* itemAtRow(int row);
    void smallImagesChanged();
    // The control moved the focus or the selection to row: an owner-data list builds that row
    // (OnData), so that the program finds it filled in when it looks at Selected or ItemFocused.
    void buildOwnerDataRowOnNotice(int row);
    void releaseKeptMemory();
    void columnClicked(int column);

    ListViewControl* m_control;
    std::unique_ptr<Source> m_source;
    TListItems m_items;
    // The row the temporary item was last filled for, -1 for none: what Selected and ItemFocused
    // hand out stands for that row.
    int m_tempRow = -1;
    TListColumns m_columns;
    TViewStyle m_viewStyle = vsIcon;
    TImageList* m_smallImages = nullptr;
    int m_allocBy = 0;
    // While what Clear kept waits to be given back (releaseKeptMemory) once the program is idle.
    QMetaObject::Connection m_keptMemoryRelease;
    // The control's signals and its pointer to m_source: the control outlives every member here
    // (TControl's destructor frees it).
    BackLinks m_backLinks;
};
