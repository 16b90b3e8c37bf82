#include "ListView.h"

#include "Exception.h"
#include "ImageList.h"
#include "ListViewControl.h"
#include "ListViewSource.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QHeaderView>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <string_view>

namespace {

// The width TListColumns::Add() gives a new column.
constexpr int kNewColumnWidthPx = 50;

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

AnsiString fromQString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return AnsiString(utf8.constData(), static_cast<size_t>(utf8.size()));
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case-insensitive prefix test of UTF-8 bytes against an ASCII prefix (already lower case). Bytes
// of multi-byte characters never equal ASCII bytes, so the byte test is exact.
bool startsWithAscii(std::string_view text, const QByteArray& lowerPrefix)
{
    if (text.size() < static_cast<size_t>(lowerPrefix.size()))
        return false;
    for (qsizetype i = 0; i < lowerPrefix.size(); ++i) {
        if (asciiLower(text[static_cast<size_t>(i)]) != lowerPrefix[i])
            return false;
    }
    return true;
}

} // namespace

// ---- TListColumn ----------------------------------------------------------------------------

int TListColumn::Index() const
{
    return m_listView->m_columns.IndexOf(this);
}

AnsiString TListColumn::Caption() const
{
    return fromQString(m_listView->m_control->columnCaption(Index()));
}

void TListColumn::SetCaption(const AnsiString& caption)
{
    m_listView->m_control->setColumnCaption(Index(), toQString(caption));
}

int TListColumn::Width() const
{
    return m_listView->m_control->columnWidth(Index());
}

void TListColumn::SetWidth(int width)
{
    m_listView->m_control->setColumnWidth(Index(), width);
}

int TListColumn::ImageIndex() const
{
    return m_listView->m_control->columnImage(Index());
}

// The header repaints only when the image changes.
void TListColumn::SetImageIndex(int imageIndex)
{
    m_listView->m_control->setColumnImage(Index(), imageIndex);
}

// ---- TListColumns ---------------------------------------------------------------------------

int TListColumns::Count() const
{
    return m_listView->m_control->columnCount();
}

TListColumn* TListColumns::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return m_columns[static_cast<size_t>(index)].get();
}

TListColumn* TListColumns::Add()
{
    // Everything that may fail before the header gets its column, and nothing after: the objects
    // stay one for each of its columns.
    if (m_columns.size() == m_columns.capacity())
        m_columns.reserve(std::max<size_t>(4, m_columns.size() * 2));
    auto column = std::unique_ptr<TListColumn>(new TListColumn(m_listView));
    // A new column's caption is empty and it shows no image: the control's own defaults.
    m_listView->m_control->insertColumn(Count(), QString(), kNewColumnWidthPx);
    m_columns.push_back(std::move(column));
    return m_columns.back().get();
}

int TListColumns::IndexOf(const TListColumn* column) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].get() == column)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- TListView::Source ----------------------------------------------------------------------

// What the control paints: the stored items, or the temporary item filled by OnData.
class TListView::Source : public ListViewSource {
public:
    explicit Source(TListView* listView) : m_listView(listView) {}

    // What throws here (OnData, memory running out) goes to the control, which leaves the row
    // without texts and reports it through eventFailed.
    void row(int index, ListViewRow& out) override
    {
        TListItems& items = m_listView->m_items;
        if (index < 0 || index >= items.Count())
            return;
        const TListItem* item;
        if (items.OwnerData()) {
            item = m_listView->fillOwnerDataItem(index, OnDataFault::Throw);
        } else {
            item = items.At(index);
        }
        out.imageIndex = item->ImageIndex();
        out.texts.append(toQString(item->Caption()));
        // The sub-items that have a column: any others are shown nowhere.
        const TListSubItems* subItems = item->SubItems();
        const int shown = std::min(subItems->Count(), m_listView->m_control->columnCount() - 1);
        for (int i = 0; i < shown; ++i)
            out.texts.append(toQString(subItems->StringView(i)));
    }

    void captionEdited(int row, const QString& text) override
    {
        TListItems& items = m_listView->m_items;
        if (m_listView->ReadOnly() || row < 0 || row >= items.Count())
            return;
        // Owner data: the edited text lands in the temporary item built for the row, and lasts
        // until the row is next built.
        Dispatch([&] {
            TListItem* item = items.OwnerData() ? m_listView->fillOwnerDataItem(row) : items.At(row);
            item->SetCaption(fromQString(text));
        });
    }

    int findCaption(int from, const QString& prefix) override
    {
        const TListItems& items = m_listView->m_items;
        const int count = items.Count();
        // Owner data would need every row built; the control then finds nothing.
        if (items.OwnerData() || count <= 0)
            return -1;
        if (from < 0 || from >= count)
            from = 0;
        const QByteArray utf8 = prefix.toUtf8();
        bool ascii = true;
        for (char c : utf8)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        const QByteArray lowerPrefix = utf8.toLower();
        auto matches = [&](int row) {
            const AnsiStringView caption = items.At(row)->Caption();
            if (ascii)
                return startsWithAscii(caption, lowerPrefix);
            return toQString(caption).startsWith(prefix, Qt::CaseInsensitive);
        };
        // Walks the rows: a stored list holds them all anyway, and a search runs per keystroke.
        for (int i = 0; i < count; ++i) {
            const int row = static_cast<int>((static_cast<int64_t>(from) + i) % count);
            if (matches(row))
                return row;
        }
        return -1;
    }

    int pendingItemCount() override { return m_listView->m_items.TakePendingCount(); }

    void reserveRows(int count) override { m_listView->m_items.Reserve(count); }

    // The control may be inside a paint: reported after it.
    void eventFailed(std::exception_ptr error) override { HandleEventExceptionLater(error); }

private:
    TListView* m_listView;
};

// ---- TListView ------------------------------------------------------------------------------

TListView::TListView(TComponent* owner)
    // Made with the font TControl gives it next: it measures no other.
    : TWinControl(owner, new ListViewControl(TFont().ToQFont()))
    , m_control(static_cast<ListViewControl*>(Widget()))
    , m_source(std::make_unique<Source>(this))
    , m_items(this)
    , m_columns(this)
{
    m_control->setSource(m_source.get());
    m_backLinks.onCut([control = QPointer<ListViewControl>(m_control)] {
        if (control)
            control->setSource(nullptr);
    });
    // vsIcon, the default style, shows as list style.
    m_control->setViewStyle(ListViewControl::ViewStyle::List);
    m_backLinks.connect(m_control, &ListViewControl::columnClicked, [this](int column) { columnClicked(column); });
    m_backLinks.connect(m_control, &ListViewControl::currentRowChanged,
                        [this](int row) { buildOwnerDataRowOnNotice(row); });
    m_backLinks.connect(m_control, &ListViewControl::selectedRowChanged,
                        [this](int row) { buildOwnerDataRowOnNotice(row); });
}

TListView::~TListView()
{
    if (m_smallImages)
        m_smallImages->RemoveChangeListener(this);
}

void TListView::SetViewStyle(TViewStyle style)
{
    m_viewStyle = style;
    m_control->setViewStyle(style == vsReport ? ListViewControl::ViewStyle::Report
                                              : ListViewControl::ViewStyle::List);
}

void TListView::SetOwnerData(bool ownerData)
{
    m_tempRow = -1;
    m_items.SetOwnerData(ownerData);
}

void TListView::SetSmallImages(TImageList* images)
{
    if (m_smallImages == images)
        return;
    if (m_smallImages)
        m_smallImages->RemoveChangeListener(this);
    m_smallImages = images;
    // Either may go first: this list view removes its key when it goes; the image list, when it
    // goes first, says so and is forgotten.
    if (m_smallImages) {
        m_smallImages->AddChangeListener(
            this, [this] { smallImagesChanged(); },
            [this] {
                m_smallImages = nullptr;
                smallImagesChanged();
            });
    }
    smallImagesChanged();
}

void TListView::smallImagesChanged()
{
    m_control->setSmallImages(m_smallImages ? m_smallImages->Pixmaps() : QList<QPixmap>());
}

void TListView::SetAllocBy(int allocBy)
{
    if (allocBy == m_allocBy)
        return;
    m_allocBy = allocBy;
    m_control->setItemCountHint(allocBy);
}

bool TListView::ReadOnly() const
{
    return m_control->isReadOnly();
}

void TListView::SetReadOnly(bool readOnly)
{
    m_control->setReadOnly(readOnly);
}

bool TListView::ColumnClick() const
{
    return m_control->header()->sectionsClickable();
}

void TListView::SetColumnClick(bool columnClick)
{
    m_control->header()->setSectionsClickable(columnClick);
}

int TListView::SortAscendingImage() const
{
    return m_control->sortImage(Qt::AscendingOrder);
}

int TListView::SortDescendingImage() const
{
    return m_control->sortImage(Qt::DescendingOrder);
}

void TListView::SetSortAscendingImage(int imageIndex)
{
    m_control->setSortImage(Qt::AscendingOrder, imageIndex);
}

void TListView::SetSortDescendingImage(int imageIndex)
{
    m_control->setSortImage(Qt::DescendingOrder, imageIndex);
}

bool TListView::HideSelection() const
{
    return m_control->hideSelection();
}

void TListView::SetHideSelection(bool hideSelection)
{
    m_control->setHideSelection(hideSelection);
}

int TListView::rowOf(const TListItem* item)
{
    if (!item || item->Owner() != &m_items)
        return -1;
    if (m_items.OwnerData())
        return item == m_items.TempItem() ? m_tempRow : -1;
    const int row = item->Index();
    return (row >= 0 && row < m_items.Count() && m_items.At(row) == item) ? row : -1;
}

TListItem* TListView::itemAtRow(int row)
{
    return row >= 0 && row < m_items.Count() ? m_items.Item(row) : nullptr;
}

TListItem* TListView::Selected()
{
    return itemAtRow(m_control->selectedRow());
}

void TListView::SetSelected(TListItem* item)
{
    m_control->setSelectedRow(rowOf(item));
}

TListItem* TListView::ItemFocused()
{
    return itemAtRow(m_control->currentRow());
}

void TListView::SetItemFocused(TListItem* item)
{
    m_control->setCurrentRow(rowOf(item));
}

bool TListView::CustomSort(TLVCompare SortProc, intptr_t lParam)
{
    if (m_items.OwnerData() || !SortProc)
        return false;
    const int selectedRow = m_control->selectedRow();
    const int currentRow = m_control->currentRow();
    TListItem* selected = itemAtRow(selectedRow);
    TListItem* focused = itemAtRow(currentRow);
    // Throws on through: TListItems keeps the old order then, and so does the control.
    m_items.Sort(SortProc, lParam);
    // The rows moved, the items stayed: follow them to their new positions.
    if (focused && focused->Index() != currentRow)
        m_control->setCurrentRow(focused->Index());
    if (selected && selected->Index() != selectedRow)
        m_control->setSelectedRow(selected->Index());
    m_control->invalidateAll();
    return true;
}

void TListView::Invalidate()
{
    m_control->invalidateAll();
}

void TListView::ItemsCountChanged(int count)
{
    // Only the new or removed rows in view need painting.
    m_control->setItemCount(count, ListViewControl::CountRepaint::ChangedRows);
}

void TListView::ItemsCountPending(TListItems&)
{
    // The control takes the count before it next needs it (Source::pendingItemCount), and paints
    // those of the new rows that are in view then.
    m_control->setItemCountPending();
}

void TListView::ItemsOwnerDataCountSet(int count)
{
    m_tempRow = -1;
    m_control->setItemCount(count, ListViewControl::CountRepaint::ChangedRows);
}

void TListView::ItemsCountHint(int count)
{
    m_control->setItemCountHint(count);
}

void TListView::ItemChanged(int index)
{
    m_control->invalidateRow(index);
}

void TListView::ItemsUpdateBegun()
{
    m_control->suspendRedraw();
}

void TListView::ItemsUpdateEnded()
{
    m_control->resumeRedraw();
}

void TListView::ItemsMemoryKept()
{
    // Given back once the event loop has nothing left to do and is about to wait: never inside the
    // handler that cleared the list, whose fill takes the kept memory back first, and never
    // between two events that follow each other at once.
    if (m_keptMemoryRelease)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    m_keptMemoryRelease = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_control,
                                           [list = m_backLinks.to(this)] {
                                               if (TListView* lv = list.get())
                                                   lv->releaseKeptMemory();
                                           });
}

void TListView::releaseKeptMemory()
{
    QObject::disconnect(m_keptMemoryRelease);
    m_keptMemoryRelease = {};
    m_items.ReleaseKeptMemory();
}

TListItem* TListView::ItemsOwnerDataItem(int index)
{
    return fillOwnerDataItem(index);
}

TListItem* TListView::fillOwnerDataItem(int index, OnDataFault fault)
{
    // One temporary item for every request. Reset here is what belongs to a row's request: its
    // index, the data pointer, the caption and the sub-items, which OnData fills anew. ImageIndex
    // and Indent are not reset, so a stale value is possible: a handler that leaves ImageIndex
    // alone shows the image of the row built before (the main form's handler sets it for every
    // row, through PutTestRow).
    TListItem* item = m_items.TempItemFor(index);
    item->SetData(nullptr);
    item->SubItems()->Clear();
    item->SetCaption(AnsiString());
    m_tempRow = index;
    if (OnData && fault == OnDataFault::Throw)
        OnData(this, item);
    else if (OnData)
        Dispatch([&] { OnData(this, item); });
    return item;
}

void TListView::buildOwnerDataRowOnNotice(int row)
{
    if (m_items.OwnerData() && row >= 0 && row < m_items.Count())
        fillOwnerDataItem(row);
}

void TListView::columnClicked(int column)
{
    if (!ColumnClick() || !OnColumnClick || column < 0 || column >= m_columns.Count())
        return;
    TListColumn* clicked = m_columns.Items(column);
    Dispatch([&] { OnColumnClick(this, clicked); });
}
