#include "ListViewFixture.h"

#include "Exception.h"
#include "ImageList.h"
#include "RowBlocks.h"
#include "TestRow.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QLineEdit>
#include <QPixmap>

namespace {

class StoredListView : public ListViewFixture {
protected:
    TListView* filled(int rows)
    {
        TListView* lv = makeListView(false);
        for (int n = 0; n < rows; ++n)
            PutTestRow(*lv->Items()->Add(), n);
        settle();
        return lv;
    }
};

std::vector<QPoint> downArrow()
{
    std::vector<QPoint> pixels;
    for (int y = 2; y <= 13; ++y)
        pixels.emplace_back(7, y);
    for (QPoint p : {QPoint(3, 9), QPoint(11, 9), QPoint(4, 10), QPoint(10, 10), QPoint(5, 11), QPoint(9, 11),
                     QPoint(6, 12), QPoint(8, 12)})
        pixels.push_back(p);
    return pixels;
}

} // namespace

TEST_F(StoredListView, PaintsCaptionsSubItemsAndImagesOfTheVisibleRows)
{
    TListView* lv = filled(100);
    // Rows that differ from a test row: a new item (image 0, no sub-items) and a short one.
    lv->Items()->Item(1)->SubItems()->Clear();
    lv->Items()->Item(1)->SetImageIndex(0);
    lv->Items()->Item(2)->SubItems()->Clear();
    lv->Items()->Item(2)->SubItems()->Add("only");
    settle();
    paintNow();
    const auto painted = recorder().rows();
    const auto visible = visibleRowNumbers();
    ASSERT_GE(visible.size(), 10u);
    EXPECT_EQ(painted.size(), visible.size());
    for (int row : visible) {
        QStringList expected = expectedRowTexts(row);
        if (row == 1)
            expected = {"1", "", "", ""};
        if (row == 2)
            expected = {"2", "only", "", ""};
        ASSERT_TRUE(painted.count(row)) << row;
        EXPECT_EQ(painted.at(row), expected) << row;
    }
    for (const auto& request : recorder().requests)
        EXPECT_EQ(request.imageIndex, request.row == 1 ? 0 : -1) << request.row;
}

TEST_F(StoredListView, ASubItemChangeReachesTheControl)
{
    struct Case {
        const char* name;
        void (*before)(TListSubItems&); // not watched
        void (*change)(TListSubItems&);
        const char* column1; // as read afterwards
    };
    const Case cases[] = {
        {"SetStrings", [](TListSubItems&) {}, [](TListSubItems& s) { s.SetStrings(0, "changed"); }, "changed"},
        {"Clear", [](TListSubItems&) {}, [](TListSubItems& s) { s.Clear(); }, ""},
        {"Add", [](TListSubItems& s) { s.Clear(); }, [](TListSubItems& s) { s.Add("added"); }, "added"},
        {"AddNumbered", [](TListSubItems& s) { s.Clear(); }, [](TListSubItems& s) { s.AddNumbered("n", 7); }, "n7"},
    };
    for (const Case& c : cases) {
        TListView* lv = filled(10);
        TListSubItems& subItems = *lv->Items()->Item(2)->SubItems();
        c.before(subItems);
        // Read once, so the control holds the row; then the change.
        (void)control()->cell(2, 1);
        settle();
        c.change(subItems);
        EXPECT_EQ(control()->cell(2, 1).text.toStdString(), c.column1) << c.name;
        recorder().requests.clear();
        runPendingPaints();
        EXPECT_TRUE(recorder().rows().count(2)) << c.name << ": the row is painted again";
    }
}

TEST_F(StoredListView, AnAddedRowIsPaintedOnlyWhenInView)
{
    TListView* lv = filled(300);
    const auto [first, last] = control()->visibleRows();
    ASSERT_LT(last, 300);
    // Off screen: the count changes, nothing is painted again.
    PutTestRow(*lv->Items()->Add(), 300);
    runPendingPaints();
    EXPECT_TRUE(recorder().requests.empty());
    EXPECT_EQ(control()->itemCount(), 301);

    // A short list: the new row is in view and gets painted; the rows above it need not be.
    lv->Items()->Clear();
    for (int n = 0; n < 3; ++n)
        PutTestRow(*lv->Items()->Add(), n);
    settle();
    PutTestRow(*lv->Items()->Add(), 3);
    runPendingPaints();
    auto painted = recorder().rows();
    ASSERT_TRUE(painted.count(3));
    EXPECT_EQ(painted.at(3), expectedRowTexts(3));

    // Once painted, the appended row is repainted when it changes again.
    lv->Items()->Add();
    runPendingPaints();
    recorder().requests.clear();
    lv->Items()->Item(4)->SetCaption("changed");
    runPendingPaints();
    painted = recorder().rows();
    ASSERT_TRUE(painted.count(4));
    EXPECT_EQ(painted.at(4)[0], "changed");
}

TEST_F(StoredListView, BeginUpdateNestsAndOnlyTheOutermostEndRepaintsEverything)
{
    TListView* lv = filled(50);
    lv->Items()->BeginUpdate();
    lv->Items()->BeginUpdate();
    EXPECT_TRUE(control()->isRedrawSuspended());
    lv->Items()->Clear();
    for (int n = 0; n < 50; ++n)
        PutTestRow(*lv->Items()->Add(), 1000 + n);
    runPendingPaints();
    EXPECT_TRUE(recorder().requests.empty());

    lv->Items()->EndUpdate();
    EXPECT_TRUE(control()->isRedrawSuspended());
    runPendingPaints();
    EXPECT_TRUE(recorder().requests.empty());

    lv->Items()->EndUpdate();
    EXPECT_FALSE(control()->isRedrawSuspended());
    // Ending the suspension paints nothing by itself; the paint follows from the event loop and
    // covers every visible row.
    EXPECT_TRUE(recorder().requests.empty());
    runPendingPaints();
    const auto painted = recorder().rows();
    for (int row : visibleRowNumbers()) {
        ASSERT_TRUE(painted.count(row)) << row;
        EXPECT_EQ(painted.at(row), expectedRowTexts(1000 + row));
    }
}

TEST_F(StoredListView, ViewStyleChoosesTheControlsLayout)
{
    TListView* lv = makeListView(false);
    const struct {
        TViewStyle style;
        ListViewControl::ViewStyle shown;
    } cases[] = {
        {vsList, ListViewControl::ViewStyle::List},
        {vsReport, ListViewControl::ViewStyle::Report},
        {vsIcon, ListViewControl::ViewStyle::List},
        {vsSmallIcon, ListViewControl::ViewStyle::List},
        {vsReport, ListViewControl::ViewStyle::Report},
    };
    for (const auto& c : cases) {
        lv->SetViewStyle(c.style);
        EXPECT_EQ(lv->ViewStyle(), c.style);
        EXPECT_EQ(control()->viewStyle(), c.shown) << c.style;
    }
}

TEST_F(StoredListView, AllocByReachesTheControlOnlyWhenItChanges)
{
    TListView* lv = makeListView(false);
    // Starting at 0; each value is passed on only if it differs from the one before, whatever its
    // sign (the control bounds it before it reaches the source).
    for (int allocBy : {0, 5, 5, 7, -3, -3, 100, 100, 0})
        lv->SetAllocBy(allocBy);
    EXPECT_EQ(recorder().hints, (std::vector<int>{5, 7, 0, 100, 0}));
    EXPECT_EQ(lv->AllocBy(), 0);

    // A count hint on a stored list goes on every time.
    recorder().hints.clear();
    lv->Items()->SetCount(20);
    lv->Items()->SetCount(20);
    EXPECT_EQ(recorder().hints, (std::vector<int>{20, 20}));
    EXPECT_EQ(lv->Items()->Count(), 0);
}

TEST_F(StoredListView, ColumnsCarryTheirSettingsToTheHeader)
{
    TListView* lv = makeListView(false);
    TListColumns* columns = lv->Columns();
    ASSERT_EQ(columns->Count(), 4);
    EXPECT_EQ(control()->columnCount(), 4);
    for (int i = 0; i < 4; ++i) {
        TListColumn* column = columns->Items(i);
        EXPECT_EQ(column->Index(), i);
        EXPECT_EQ((*columns)[i], column);
        EXPECT_EQ(columns->IndexOf(column), i);
        EXPECT_EQ(column->Width(), 50);
        EXPECT_EQ(column->ImageIndex(), -1);
        EXPECT_EQ(column->Tag(), 0);
        EXPECT_EQ(control()->columnImage(i), -1);
    }
    EXPECT_EQ(control()->columnCaption(1), "test2");
    EXPECT_THROW(columns->Items(4), EListError);
    EXPECT_THROW(columns->Items(-1), EListError);

    TListColumn* added = columns->Add();
    EXPECT_EQ(added->Index(), 4);
    EXPECT_EQ(control()->columnCount(), 5);
    added->SetCaption("\xc3\xa9t\xc3\xa9"); // UTF-8
    added->SetWidth(70);
    added->SetTag(2);
    added->SetImageIndex(1);
    EXPECT_EQ(control()->columnCaption(4), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(control()->columnWidth(4), 70);
    EXPECT_EQ(added->Width(), 70);
    EXPECT_EQ(added->Tag(), 2);
    EXPECT_EQ(control()->columnImage(4), 1);
    // The width the user dragged is the column's width.
    control()->setColumnWidth(4, 90);
    EXPECT_EQ(added->Width(), 90);
}

TEST_F(StoredListView, HeaderShowsTheImageOfSmallImages)
{
    TListView* lv = makeListView(false);
    auto images = std::make_unique<TImageList>(nullptr);
    images->AddPixels(downArrow(), QColor(0, 0, 0));
    lv->SetSmallImages(images.get());
    EXPECT_EQ(control()->smallImages().size(), 1);

    QHeaderView* header = control()->header();
    auto darkPixelsInSection = [&](int section) {
        runPendingPaints();
        const QImage shot = header->grab().toImage();
        const int left = header->sectionViewportPosition(section);
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = left; x < left + header->sectionSize(section) && x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 40;
        }
        return dark;
    };
    const int plain = darkPixelsInSection(2);
    lv->Columns()->Items(2)->SetImageIndex(0);
    const int withArrow = darkPixelsInSection(2);
    EXPECT_GE(withArrow - plain, 15); // most of the arrow's 20 pixels
    lv->Columns()->Items(2)->SetImageIndex(-1);
    EXPECT_EQ(darkPixelsInSection(2), plain);

    // A change of the image list reaches the control.
    images->AddPixels({QPoint(1, 1)}, QColor(0, 0, 0));
    EXPECT_EQ(control()->smallImages().size(), 2);
    images->Clear();
    EXPECT_EQ(control()->smallImages().size(), 0);
}

TEST_F(StoredListView, ImageListAndListViewMayGoInEitherOrder)
{
    TListView* lv = makeListView(false);
    {
        auto images = std::make_unique<TImageList>(nullptr);
        images->AddPixels(downArrow(), QColor(0, 0, 0));
        lv->SetSmallImages(images.get());
    }
    EXPECT_EQ(lv->SmallImages(), nullptr);
    EXPECT_TRUE(control()->smallImages().isEmpty());

    auto images = std::make_unique<TImageList>(nullptr);
    lv->SetSmallImages(images.get());
    destroyListView();
    images->AddPixels(downArrow(), QColor(0, 0, 0)); // no list view to tell any more
    EXPECT_EQ(images->Count(), 1);
}

TEST_F(StoredListView, HeaderClickRaisesOnColumnClickAndChangesNothingElse)
{
    TListView* lv = filled(30);
    lv->SetSelected(lv->Items()->Item(4));
    TListColumn* clicked = nullptr;
    TObject* sender = nullptr;
    int clicks = 0;
    lv->OnColumnClick = [&](TObject* s, TListColumn* column) {
        ++clicks;
        sender = s;
        clicked = column;
    };
    QHeaderView* header = control()->header();
    auto click = [&](int section) {
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    for (int section = 0; section < 4; ++section) {
        clicks = 0;
        click(section);
        EXPECT_EQ(clicks, 1) << section;
        EXPECT_EQ(sender, lv);
        EXPECT_EQ(clicked, lv->Columns()->Items(section));
    }
    for (int row = 0; row < 30; ++row)
        EXPECT_EQ(lv->Items()->Item(row)->Caption(), IntToStr(row));
    EXPECT_EQ(lv->Selected(), lv->Items()->Item(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lv->Columns()->Items(i)->ImageIndex(), -1);

    lv->SetColumnClick(false);
    clicks = 0;
    click(1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(StoredListView, SelectedAndFocusedItems)
{
    TListView* lv = filled(10);
    EXPECT_EQ(lv->Selected(), nullptr);
    EXPECT_EQ(lv->ItemFocused(), nullptr);
    TListItem* third = lv->Items()->Item(3);
    lv->SetSelected(third);
    lv->SetItemFocused(lv->Items()->Item(5));
    EXPECT_EQ(control()->selectedRow(), 3);
    EXPECT_EQ(lv->Selected(), third);
    EXPECT_EQ(lv->ItemFocused(), lv->Items()->Item(5));

    TListItems otherList;
    lv->SetSelected(otherList.Add());
    EXPECT_EQ(lv->Selected(), nullptr);
    lv->SetSelected(third);
    lv->SetSelected(nullptr);
    EXPECT_EQ(control()->selectedRow(), -1);
}

TEST_F(StoredListView, EditedCaptionStaysInTheItem)
{
    TListView* lv = filled(10);
    EXPECT_FALSE(lv->ReadOnly());
    control()->setCurrentRow(2);
    QTest::keyClick(control(), Qt::Key_F2);
    ASSERT_TRUE(control()->isEditing());
    EXPECT_EQ(control()->editor()->text(), "2");
    control()->editor()->setText(QString::fromUtf8("zw\xc3\xb6lf"));
    QTest::keyClick(control()->editor(), Qt::Key_Return);
    EXPECT_FALSE(control()->isEditing());
    EXPECT_EQ(lv->Items()->Item(2)->Caption(), "zw\xc3\xb6lf");
    settle();
    paintNow();
    EXPECT_EQ(recorder().rows().at(2)[0], QString::fromUtf8("zw\xc3\xb6lf"));

    // Cancelled with Esc: nothing changes.
    control()->editRow(3);
    control()->editor()->setText("gone");
    QTest::keyClick(control()->editor(), Qt::Key_Escape);
    EXPECT_EQ(lv->Items()->Item(3)->Caption(), "3");
}

TEST_F(StoredListView, ReadOnlyOpensNoEditorAndDropsEditedText)
{
    TListView* lv = filled(5);
    lv->SetReadOnly(true);
    control()->setCurrentRow(1);
    QTest::keyClick(control(), Qt::Key_F2);
    EXPECT_FALSE(control()->isEditing());
    control()->source()->captionEdited(1, "changed");
    EXPECT_EQ(lv->Items()->Item(1)->Caption(), "1");
}

TEST_F(StoredListView, FindCaptionSearchesPrefixesIgnoringCaseAndWraps)
{
    TListView* lv = makeListView(false);
    for (const char* caption : {"apple", "Banana", "berry", "cherry", "\xc3\x89lan", ""})
        lv->Items()->Add()->SetCaption(caption);
    const struct {
        int from;
        const char* prefix;
        int found;
    } cases[] = {
        {0, "b", 1}, {2, "B", 2}, {3, "b", 1}, {0, "CH", 3}, {0, "berry", 2}, {0, "berryx", -1},
        {0, "x", -1}, {4, "\xc3\xa9", 4}, {0, "\xc3\xa9L", 4}, {-7, "apple", 0}, {99, "cherry", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(control()->source()->findCaption(c.from, QString::fromUtf8(c.prefix)), c.found)
            << c.from << " " << c.prefix;
}

// A list that held many rows and now holds a few, both within one handler: the memory Clear kept
// is taken back by the fill first, and what is left over goes back, but for the reserve, once the
// event loop is idle and waits.
TEST_F(StoredListView, GivesBackWhatClearKeptOnceTheEventLoopRunsAgain)
{
    const RowBlockPool& pool = StoredRowBlocks();
    TListView* lv = filled(1000000); // about 82 MiB
    const uint64_t inUse = pool.InUseBytes();
    lv->Items()->Clear();
    for (int n = 0; n < 10; ++n)
        PutTestRow(*lv->Items()->Add(), n);
    EXPECT_GT(pool.KeptBytes(), RowBlockPool::KeptReserveBytes) << "nothing given back inside the handler";
    EXPECT_LT(pool.InUseBytes(), inUse);

    settle();
    EXPECT_GT(pool.KeptBytes(), RowBlockPool::KeptReserveBytes) << "events that follow at once are no idleness";
    QEventLoop idle;
    QTimer::singleShot(20, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_LE(pool.KeptBytes(), RowBlockPool::KeptReserveBytes);
    EXPECT_EQ(lv->Items()->Count(), 10);
    EXPECT_EQ(lv->Items()->Item(9)->SubItems()->Strings(2), "SubItem2_9");
}
