// Memory running out at every allocation of our own code that a user action makes: operator new
// fails at its k-th counted call (see FailureInjection.h), for k = 1, 2, 3, ... until the action
// completes without reaching k. After each run the window must be whole: one "Out of memory"
// reported, both lists consistent, repainting on, report style back, the memory reserve held.
//
// LVBENCH_FAULTS_VERBOSE=1 prints the number of failure points tried per action.

#include "EventLoop.h"
#include "ExpectedRowTexts.h"
#include "FailureInjection.h"
#include "FillTechniques.h"
#include "FormShape.h"
#include "ShownMainForm.h"

#include "Application.h"
#include "ListView.h"
#include "ListViewAccessible.h"
#include "ListViewControl.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "mainUnit.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// A run may not take more failure points than this: an action that never completes is a fault too.
constexpr long kMaxFailurePoints = 5000;

bool verbose()
{
    const char* text = std::getenv("LVBENCH_FAULTS_VERBOSE");
    return text && *text == '1';
}

// The whole main form, made afresh for each run, as the program makes it.
class Window : public ShownMainForm {
public:
    Window() { EXPECT_TRUE(show()); }

    void setCount(const QString& count) { pasteInto(form->CSpinEdit1, count); }
    void populate(const QString& count)
    {
        ShownMainForm::populate(count);
        QApplication::processEvents();
    }
};

// The generated row number of a whole test row (caption n, image -1, sub-items those of row n),
// or -1. editedCaption also counts as the caption.
int wholeTestRow(TListItem* item, const AnsiString& editedCaption = "")
{
    const int n = generatedRowOfSubItems(*item);
    if (n < 0 || item->ImageIndex() != -1)
        return -1;
    if (item->Caption() != expectedRowStrings(n)[0] && (editedCaption.empty() || item->Caption() != editedCaption))
        return -1;
    return n;
}

// What the left list may hold after the run.
enum class LeftRows {
    Prefix,      // test rows 0 .. m-1 in order, for some m
    AsBefore,    // the rows of before, in some order (a sort)
};

struct Action {
    const char* name;
    std::function<void(Window&)> prepare; // not counted
    std::function<void(Window&)> act;     // counted
    LeftRows leftRows;
    int rowsBefore = 0;
    AnsiString editedCaption = "";
    // What else must hold after the run, failed or not (not counted).
    std::function<void(Window&, const std::string& where)> after = {};
    // Whether a failure is reported; where the action falls back on doing without the memory, as
    // well as it does with it, there is nothing to tell.
    bool failureReported = true;
};

// The checks after every run, failed or not.
void expectWholeWindow(Window& w, const Action& action, bool failed, long k)
{
    const std::string where = std::string(action.name) + ", failure at allocation " + std::to_string(k);
    // Reports of paints come after the paint, through the event loop.
    QApplication::processEvents();
    if (failed && action.failureReported) {
        EXPECT_EQ(w.errors, std::vector<AnsiString>{"Out of memory"}) << where;
    } else {
        EXPECT_TRUE(w.errors.empty()) << where << ": " << (w.errors.empty() ? "" : w.errors.front());
    }
    w.errors.clear();

    TListItems* items = w.form->ListView1->Items();
    const int count = items->Count();
    EXPECT_EQ(w.left()->itemCount(), count) << where;
    std::set<int> rows;
    for (int i = 0; i < count; ++i) {
        const int n = wholeTestRow(items->Item(i), action.editedCaption);
        ASSERT_GE(n, 0) << where << ": row " << i << " is not a whole test row";
        if (action.leftRows == LeftRows::Prefix) {
            ASSERT_EQ(n, i) << where;
        }
        rows.insert(n);
    }
    if (action.leftRows == LeftRows::AsBefore) {
        EXPECT_EQ(count, action.rowsBefore) << where;
        EXPECT_EQ(static_cast<int>(rows.size()), count) << where << ": a row twice";
    }
    EXPECT_EQ(w.form->ListView2->Items()->Count(), w.form->CSpinEdit1->Value()) << where;
    EXPECT_EQ(w.right()->itemCount(), w.form->CSpinEdit1->Value()) << where;

    for (TListView* list : {w.form->ListView1, w.form->ListView2})
        EXPECT_EQ(FillTechniquesLeftOn(*list, 0), "") << where;
    EXPECT_TRUE(Application->HoldsMemoryReserve()) << where;
    if (action.after)
        action.after(w, where);

    // The window goes on: both lists paint their rows, and a next fill works.
    w.left()->viewport()->repaint();
    w.right()->viewport()->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(w.errors.empty()) << where;
    if (count > 0) {
        const AnsiString& caption = items->Item(w.left()->visibleRows().first)->Caption();
        EXPECT_EQ(w.left()->cell(w.left()->visibleRows().first, 0).text.toStdString(), caption) << where;
    }
    w.populate("3");
    EXPECT_EQ(items->Count(), 3) << where;
    EXPECT_TRUE(w.errors.empty()) << where;
}

// Runs the action with the failure at k = 1, 2, ... until it completes without reaching k; returns
// the number of failure points tried.
long runWithEveryFailure(const Action& action)
{
    for (long k = 1; k <= kMaxFailurePoints; ++k) {
        Window w;
        if (action.prepare)
            action.prepare(w);
        QApplication::processEvents();
        w.errors.clear();
        bool escaped = false;
        FailureInjection::FailAt(k);
        try {
            action.act(w);
        } catch (...) {
            escaped = true;
        }
        const bool failed = FailureInjection::Disarm();
        EXPECT_FALSE(escaped) << action.name << ": an exception left the action at allocation " << k;
        expectWholeWindow(w, action, failed, k);
        if (::testing::Test::HasFatalFailure() || escaped)
            return k;
        if (!failed)
            return k;
    }
    ADD_FAILURE() << action.name << " did not complete within " << kMaxFailurePoints << " failure points";
    return kMaxFailurePoints;
}

void report(const char* name, long points)
{
    if (verbose())
        std::printf("%-48s %ld failure points\n", name, points);
}

class OutOfMemory : public ::testing::Test {};

// A screen reader for the length of a test: accessibility switched on, as a client's arrival does,
// and what the lists announce about their cells recorded. The record has its room beforehand, so
// that hearing allocates nothing a failure could fall on.
class ScreenReader {
public:
    struct Heard {
        QAccessible::Event type;
        QObject* list;
        int row;
    };

    explicit ScreenReader(ListViewMoveAnnouncer::Pacing pacing = {})
    {
        ListViewMoveAnnouncer::setPacing(pacing);
        heard().reserve(1024);
        m_previous = QAccessible::installUpdateHandler(&hear);
        setListening(true);
    }
    ~ScreenReader()
    {
        setListening(false);
        QAccessible::installUpdateHandler(m_previous);
        ListViewMoveAnnouncer::setPacing({});
        heard().clear();
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Off, nothing is announced at all.
    static void setListening(bool on)
    {
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        ASSERT_NE(platform, nullptr);
        platform->setActive(on);
    }
    static void forget() { heard().clear(); }
    // The list's table as a client finds it, made where it was not yet.
    static ListViewAccessible* tableOf(ListViewControl* list)
    {
        return dynamic_cast<ListViewAccessible*>(QAccessible::queryAccessibleInterface(list));
    }
    // Whether an event of type named the cell of row in list.
    static bool hasHeard(QAccessible::Event type, const QObject* list, int row)
    {
        return std::any_of(heard().begin(), heard().end(),
                           [&](const Heard& h) { return h.type == type && h.list == list && h.row == row; });
    }

private:
    static std::vector<Heard>& heard()
    {
        static std::vector<Heard> events;
        return events;
    }
    static void hear(QAccessibleEvent* event)
    {
        QAccessibleInterface* iface = event->type() == QAccessible::TableModelChanged ? nullptr
                                                                                       : event->accessibleInterface();
        QAccessibleTableCellInterface* cell = iface ? iface->tableCellInterface() : nullptr;
        if (cell && heard().size() < heard().capacity())
            heard().push_back({event->type(), cell->table()->object(), cell->rowIndex()});
    }

    QAccessible::UpdateHandler m_previous = nullptr;
};

TEST_F(OutOfMemory, PopulateWithEachCombinationOfTheTechniques)
{
    // The combinations as the form offers them; each run makes a form of its own.
    std::vector<std::vector<bool>> combinations;
    std::vector<std::string> names;
    {
        Window w;
        combinations = optionCombinations(*w.form);
        for (const std::vector<bool>& options : combinations)
            names.push_back("Populate! 1000, " + optionsText(*w.form, options));
    }
    for (size_t i = 0; i < combinations.size(); ++i) {
        const std::vector<bool> options = combinations[i];
        const Action action{names[i].c_str(),
                            [=](Window& w) {
                                setOptions(*w.form, options);
                                w.setCount("1000");
                            },
                            [](Window& w) {
                                QTest::mouseClick(w.form->Button1->Widget(), Qt::LeftButton);
                                QApplication::processEvents();
                            },
                            LeftRows::Prefix};
        report(action.name, runWithEveryFailure(action));
    }
}

TEST_F(OutOfMemory, HeaderClickSort)
{
    const Action action{"header click sort of 1000 rows", [](Window& w) { w.populate("1000"); },
                        [](Window& w) {
                            w.clickHeader(w.left(), 0);
                            QApplication::processEvents();
                        },
                        LeftRows::AsBefore, 1000};
    report(action.name, runWithEveryFailure(action));
}

TEST_F(OutOfMemory, ItemCountChangeWithItsRepaint)
{
    const Action action{"item count change and its repaint", [](Window& w) { w.populate("20"); },
                        [](Window& w) {
                            w.setCount("123456");
                            QApplication::processEvents();
                        },
                        LeftRows::Prefix};
    report(action.name, runWithEveryFailure(action));
}

TEST_F(OutOfMemory, InPlaceCaptionEdit)
{
    const Action action{"in-place caption edit",
                        [](Window& w) {
                            w.populate("20");
                            w.left()->setFocus();
                            w.left()->setCurrentRow(2);
                            w.left()->setSelectedRow(2);
                        },
                        [](Window& w) {
                            QTest::keyClick(w.left(), Qt::Key_F2);
                            if (QLineEdit* editor = w.left()->editor()) {
                                editor->setText("an edited caption longer than fits inline");
                                QTest::keyClick(editor, Qt::Key_Return);
                            }
                            QApplication::processEvents();
                        },
                        LeftRows::Prefix, 0, "an edited caption longer than fits inline"};
    report(action.name, runWithEveryFailure(action));
}

TEST_F(OutOfMemory, PaintOfEachList)
{
    const Action left{"paint of the stored list", [](Window& w) { w.populate("50"); },
                      [](Window& w) { w.left()->viewport()->repaint(); }, LeftRows::Prefix};
    report(left.name, runWithEveryFailure(left));
    const Action right{"paint of the owner-data list", [](Window& w) { w.setCount("2147483647"); },
                       [](Window& w) { w.right()->viewport()->repaint(); }, LeftRows::Prefix};
    report(right.name, runWithEveryFailure(right));
}

// The focus that a click on a header brings to a list comes with that click only: whatever ran out,
// the next click on the selected row is one on a list that has the focus, and opens the editor.
TEST_F(OutOfMemory, AHeaderClickThatBringsTheFocus)
{
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(20); // the editor opens once this has passed after a click
    const Action action{"a header click that brings the focus to the owner-data list",
                        [](Window& w) {
                            w.setCount("20");
                            w.right()->setCurrentRow(2);
                            w.right()->setSelectedRow(2);
                            w.form->Button1->SetFocus();
                        },
                        [](Window& w) {
                            w.clickHeader(w.right(), 0);
                            QApplication::processEvents();
                        },
                        LeftRows::Prefix, 0, "",
                        [](Window& w, const std::string& where) {
                            ASSERT_TRUE(w.right()->hasFocus()) << where;
                            QTest::mouseClick(w.right()->viewport(), Qt::LeftButton, {},
                                              w.right()->rowRect(2).center());
                            QTest::qWait(100);
                            EXPECT_EQ(w.right()->editedRow(), 2) << where;
                            if (QLineEdit* editor = w.right()->editor())
                                QTest::keyClick(editor, Qt::Key_Escape);
                        }};
    report(action.name, runWithEveryFailure(action));
    hints->setMouseDoubleClickInterval(interval);
}

// With a screen reader, the focus coming into a list names its current row, also where the memory
// to put that off until Qt has named the list itself runs out. The failure falls at each
// allocation of the focus coming in; the announcement itself, later, is left alone (without the
// memory for the cell it names, there is nothing to announce).
TEST_F(OutOfMemory, FocusIntoAListWithAScreenReader)
{
    ScreenReader reader;
    long k = 1;
    for (; k <= kMaxFailurePoints; ++k) {
        const std::string where = "failure at allocation " + std::to_string(k);
        Window w;
        w.populate("20");
        w.left()->setCurrentRow(5);
        w.form->Button1->SetFocus();
        QApplication::processEvents();
        w.errors.clear();
        reader.forget();
        FailureInjection::FailAt(k);
        w.left()->setFocus(Qt::TabFocusReason);
        const bool failed = FailureInjection::Disarm();
        QApplication::processEvents();
        EXPECT_TRUE(reader.hasHeard(QAccessible::Focus, w.left(), 5))
            << where << ": the focus came in and no screen reader heard of its row";
        EXPECT_EQ(w.errors, failed ? std::vector<AnsiString>{"Out of memory"} : std::vector<AnsiString>{}) << where;
        if (!failed)
            break;
    }
    report("focus into a list with a screen reader", k);
}

// A move on its own is announced at once, the moves that follow it fast together once they stop.
// Whatever ran out during a move, the fast moves after it are paced again (were each announced at
// once, a held key would leave a screen reader seconds behind) and heard.
TEST_F(OutOfMemory, FastMovesWithAScreenReaderAfterAMoveThatRanOut)
{
    ScreenReader reader;
    const Action action{"fast moves with a screen reader after one that ran out",
                        [](Window& w) {
                            // Set up with nobody listening: the move below is the first the list
                            // announces.
                            ScreenReader::setListening(false);
                            w.populate("20");
                            w.left()->setFocus(Qt::TabFocusReason);
                            w.left()->setCurrentRow(0);
                            w.left()->setSelectedRow(0);
                            QApplication::processEvents();
                            ScreenReader::setListening(true);
                            ASSERT_NE(ScreenReader::tableOf(w.left()), nullptr);
                        },
                        [](Window& w) {
                            QTest::keyClick(w.left(), Qt::Key_Down);
                            QApplication::processEvents();
                        },
                        LeftRows::Prefix, 0, "",
                        [](Window& w, const std::string& where) {
                            ScreenReader::forget();
                            const int last = w.left()->currentRow() + 2;
                            QTest::keyClick(w.left(), Qt::Key_Down);
                            QTest::keyClick(w.left(), Qt::Key_Down);
                            EXPECT_FALSE(ScreenReader::hasHeard(QAccessible::Focus, w.left(), last))
                                << where << ": a fast move announced at once";
                            EXPECT_TRUE(waitUntil([&] {
                                return ScreenReader::hasHeard(QAccessible::Focus, w.left(), last)
                                    && ScreenReader::hasHeard(QAccessible::SelectionAdd, w.left(), last);
                            })) << where << ": the row the moves reached was not heard";
                        }};
    report(action.name, runWithEveryFailure(action));
}

// A screen reader's click on a header is one click, also where the memory to put it off until the
// event loop runs out: then it is made at once, and the failure reported.
TEST_F(OutOfMemory, AScreenReaderClicksAHeader)
{
    ScreenReader reader;
    QAccessibleActionInterface* header = nullptr;
    int clicks = 0;
    const Action action{"a screen reader's click on a header",
                        [&](Window& w) {
                            w.populate("20");
                            ListViewAccessible* table = ScreenReader::tableOf(w.left());
                            ASSERT_NE(table, nullptr);
                            header = table->headerCell(0)->actionInterface();
                            ASSERT_NE(header, nullptr);
                            clicks = 0;
                            QObject::connect(w.left()->header(), &QHeaderView::sectionClicked, [&clicks] { ++clicks; });
                        },
                        [&](Window&) { header->doAction(ListViewAccessibleCell::clickAction()); },
                        LeftRows::AsBefore, 20, "",
                        [&](Window&, const std::string& where) { EXPECT_EQ(clicks, 1) << where; }};
    report(action.name, runWithEveryFailure(action));
}

// What a screen reader asks of a list scrolled to row 100 of 200, as Qt's bridge asks it: places
// and indexes in view, out of it, past the end and before the start, the first header's index.
constexpr std::array<std::pair<int, int>, 6> kReadPlaces{{{101, 0}, {101, 3}, {1, 0}, {199, 1}, {200, 0}, {-1, 0}}};
constexpr std::array<int, 5> kReadIndexes{404, 407, 0, 800, 5000};

// Asks it, allocating nothing of its own; the first answer the bridge could not take, or nullptr.
const char* readAsTheBridgeDoes(ListViewAccessible& table, QPoint inRow101)
{
    (void)table.childCount();
    for (int index : kReadIndexes) {
        QAccessibleInterface* child = table.child(index);
        if (!child || child->role() == QAccessible::ColumnHeader)
            continue;
        const QAccessibleTableCellInterface* cell = child->tableCellInterface();
        if (cell->rowIndex() != index / 4 || cell->columnIndex() != index % 4)
            return "child() answered the cell of another index";
    }
    QAccessibleInterface* first = nullptr;
    for (const auto& [row, column] : kReadPlaces) {
        QAccessibleInterface* answer = table.cellAt(row, column);
        if (!answer)
            return "cellAt() answered nullptr";
        const QAccessibleTableCellInterface* cell = answer->tableCellInterface();
        if (answer != table.noCell() && (cell->rowIndex() != row || cell->columnIndex() != column))
            return "cellAt() answered the cell of another place";
        first = first ? first : answer;
    }
    if (first->tableCellInterface()->columnHeaderCells().size() > 1)
        return "more than one column header";
    (void)table.cellAt(101, 3)->text(QAccessible::Name);
    (void)table.selectRow(101);
    if (table.selectedCells().size() > 4)
        return "more selected cells than columns";
    for (QAccessibleInterface* answer : {table.focusChild(), table.childAt(inRow101.x(), inRow101.y())}) {
        if (answer && !answer->isValid())
            return "a cell that has gone";
    }
    return nullptr;
}

// A screen reader reading each list, the failure at each allocation the queries make, after the
// rows in view changed under the cells it met. Every answer is one the bridge can take, the
// failure is reported after the queries, not inside them, and afterwards every cell registered
// answers for its place both ways.
TEST_F(OutOfMemory, AScreenReaderReadingEachList)
{
    ScreenReader reader({0, 0}); // a selection is announced within the query that makes it
    struct List {
        const char* name;
        ListViewControl* (*control)(Window&);
        void (*fill)(Window&);
    };
    const List lists[] = {
        {"a screen reader reading the stored list", [](Window& w) { return w.left(); },
         [](Window& w) { w.populate("200"); }},
        {"a screen reader reading the owner-data list", [](Window& w) { return w.right(); },
         [](Window& w) { w.setCount("200"); }},
    };
    for (const List& list : lists) {
        ListViewAccessible* table = nullptr;
        QPoint inRow101;
        const char* wrongAnswer = nullptr;
        bool reportedInside = false;
        const Action action{list.name,
                            [&](Window& w) {
                                list.fill(w);
                                ListViewControl* control = list.control(w);
                                control->setFocus(Qt::TabFocusReason);
                                QApplication::processEvents();
                                table = ScreenReader::tableOf(control);
                                ASSERT_NE(table, nullptr);
                                (void)table->cellAt(1, 0);
                                (void)table->child(9);
                                control->scrollToRow(100);
                                QApplication::processEvents();
                                inRow101 = control->viewport()->mapToGlobal(control->rowRect(101).center());
                            },
                            [&](Window& w) {
                                wrongAnswer = readAsTheBridgeDoes(*table, inRow101);
                                reportedInside = !w.errors.empty();
                            },
                            LeftRows::Prefix, 0, "",
                            [&](Window&, const std::string& where) {
                                EXPECT_EQ(std::string(wrongAnswer ? wrongAnswer : ""), "") << where;
                                EXPECT_FALSE(reportedInside) << where;
                                for (QAccessibleInterface* iface : table->cachedCells()) {
                                    if (iface->role() == QAccessible::ColumnHeader)
                                        continue;
                                    const QAccessibleTableCellInterface* cell = iface->tableCellInterface();
                                    EXPECT_EQ(table->cellAt(cell->rowIndex(), cell->columnIndex()), iface) << where;
                                    EXPECT_EQ(table->child(table->indexOfChild(iface)), iface) << where;
                                }
                            }};
        report(action.name, runWithEveryFailure(action));
    }
}

// The window system's answers to a maximise and to the restore after it: the form takes its size
// limits back in every case (its smallest size without a largest, as on X11).
TEST_F(OutOfMemory, WindowSystemAnswersToAMaximiseAndARestore)
{
    const Action action{"the answers to a maximise and a restore", nullptr,
                        [](Window& w) {
                            QWindow* handle = w.form->Widget()->windowHandle();
                            QWindowSystemInterface::handleWindowStateChanged(handle, Qt::WindowMaximized);
                            QApplication::processEvents();
                            QWindowSystemInterface::handleWindowStateChanged(handle, Qt::WindowNoState);
                            QApplication::processEvents();
                        },
                        LeftRows::Prefix, 0, "",
                        [](Window& w, const std::string& where) {
                            const QWidget* window = w.form->Widget();
                            EXPECT_EQ(window->windowState(), Qt::WindowNoState) << where;
                            EXPECT_EQ(window->minimumSize(), QSize(517, 409)) << where;
                            EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << where;
                        },
                        false};
    report(action.name, runWithEveryFailure(action));
}

} // namespace
