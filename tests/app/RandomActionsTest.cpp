// A long seeded run of random user actions on the whole window, with what a user can see checked
// after every one of them against a small model of the window.
//
// LVBENCH_RANDOM_SEED repeats a run; LVBENCH_RANDOM_ACTIONS sets its length; LVBENCH_RANDOM_VERBOSE=1
// prints every action. A failure names the seed, the action's number and the last actions in detail.
//
// The actions are here; the model of what the window should show is RandomActionsModel, which the
// actions keep up to date, and the checks against it are RandomActionsChecks.

#include "MainFormFixture.h"

#include "RandomActionsChecks.h"
#include "RandomActionsModel.h"
#include "StrToInt.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr uint64_t kDefaultSeed = 20240611;
constexpr int kDefaultActions = 3000;
// "Populate!" is clicked with counts up to this only; larger ones are for the owner-data list.
constexpr int kMaxFillCount = 3000;
// The in-place edit of a click on the selected row waits out the double-click interval; a short
// one keeps the run fast. QTest spaces its clicks further apart, so no click becomes a double one.
constexpr int kDoubleClickIntervalMs = 30;
// Type-ahead keys join into one prefix while each comes within a second of the last. The test's
// clock starts just after the control's: a gap above a second by the test's clock is surely one for
// the control, and one well below it surely joins; in between the prefix is not known.
constexpr qint64 kSurelyJoinsMs = 900;
constexpr qint64 kSurelyFreshMs = 1010;

uint64_t environmentNumber(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    return std::strtoull(text, nullptr, 0);
}

QString q(const AnsiString& text)
{
    return QString::fromStdString(text);
}

// Types text key by key; QTest's own keyClicks takes ASCII only.
void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

// What a spin edit's text turns into: a text that holds no integer is replaced by "0".
std::string afterRepair(const std::string& text)
{
    return TryStrToInt(text) ? text : "0";
}

} // namespace

class RandomActions : public MainFormTest {
protected:
    void SetUp() override
    {
        m_savedDoubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(kDoubleClickIntervalMs);
        MainFormTest::SetUp();
        if (HasFatalFailure())
            return;
        // The edits the test makes in the left list, followed to the item they began on: the item
        // gets the editor's text when the edit ends, unless it ended with Esc.
        QObject::connect(left(), &ListViewControl::editingStarted, left(), [this](int row) {
            TListItems* items = form->ListView1->Items();
            m_model.leftEdit = {};
            if (row >= 0 && row < items->Count()) {
                m_model.leftEdit.generatedRow = generatedRowOfSubItems(*items->Item(row));
                m_model.leftEdit.text = m_model.expectedCaption(m_model.leftEdit.generatedRow);
            }
            m_model.leftEdit.open = true;
        });
        QObject::connect(left(), &ListViewControl::editingEnded, left(), [this](int) {
            if (!m_cancelling && m_model.leftEdit.generatedRow >= 0)
                m_model.editedCaptions[m_model.leftEdit.generatedRow] = m_model.leftEdit.text;
            m_model.leftEdit = {};
        });
    }

    void TearDown() override
    {
        MainFormTest::TearDown();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_savedDoubleClickMs);
    }

    using Action = void (RandomActions::*)();
    struct ActionKind {
        const char* name;
        double weight;
        Action run;
    };
    static const std::vector<ActionKind>& actionKinds();

    // ---- random choices ----

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& values)
    {
        return values[static_cast<size_t>(uniform(0, static_cast<int>(N) - 1))];
    }

    // A count as a user would type it: small mostly, sometimes negative or beyond any fill.
    int randomCount()
    {
        const int kind = uniform(0, 19);
        if (kind < 14)
            return uniform(0, 300);
        if (kind < 17)
            return uniform(-50, -1);
        if (kind < 19)
            return uniform(301, 1500);
        return pick(std::array{0, 1, 2, 9, 10, 11, 99, 100, 101});
    }

    std::string randomBadText()
    {
        return pick(std::array<std::string, 16>{"", "x", "abc", "12x", "-", "+", "--5", "+-3", "1 2", "5.0",
                                                 "0x1F", "2147483648", "-2147483649", "99999999999", "\t", "ü"});
    }

    // ---- helpers: what the user sees ----

    TListView* listNamed(bool leftList) const { return leftList ? form->ListView1 : form->ListView2; }

    // The text a row shows in column 0.
    QString captionAt(ListViewControl* control, int row)
    {
        if (control == right())
            return QString::number(row);
        return q(form->ListView1->Items()->Item(row)->Caption());
    }

    void clickInto(QLineEdit* editor, bool selectAll)
    {
        // Somewhere in the text area, left of the spin buttons; the click places the cursor there.
        const int x = uniform(2, std::max(3, editor->width() - TCSpinEdit::ButtonWidthPx - 4));
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(x, editor->height() / 2));
        if (selectAll)
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    }

    // ---- actions ----

    void clickPopulate()
    {
        std::optional<int32_t> count = TryStrToInt(form->CSpinEdit1->Text());
        if (!count || *count > kMaxFillCount) {
            // Too many rows to fill at every click: the user types a smaller count first.
            const std::string text = std::to_string(uniform(0, 300));
            m_detail << "paste " << text << " into CSpinEdit1 first; ";
            pasteInto(form->CSpinEdit1, q(text));
            count = TryStrToInt(form->CSpinEdit1->Text());
        }
        ASSERT_TRUE(count.has_value());
        m_detail << "Populate! with " << *count;
        for (TCheckBox* option : optionCheckBoxes(*form)) {
            if (option->Checked())
                m_detail << ", " << option->Caption();
        }
        QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
        expectFilled(*count);
    }

    // What a fill with the item count at count leaves: those rows in row order, nothing edited.
    void expectFilled(int count)
    {
        m_model.filledCount = std::max(0, count);
        m_model.editedCaptions.clear();
        m_model.populated = true;
        if (!left()->isEditing())
            m_model.leftEdit = {};
        else
            m_model.leftEdit.generatedRow = -1; // the edited item is gone: its text must not land anywhere
        TListItems* items = form->ListView1->Items();
        ASSERT_EQ(items->Count(), m_model.filledCount);
        for (int row = 0; row < m_model.filledCount; ++row) {
            if (generatedRowOfSubItems(*items->Item(row)) != row) {
                ADD_FAILURE() << "after Populate! row " << row << " holds generated row "
                              << generatedRowOfSubItems(*items->Item(row));
                break;
            }
        }
        m_model.paintCheckDue = true;
    }

    void clickCheckBox()
    {
        const std::vector<TCheckBox*> options = optionCheckBoxes(*form);
        ASSERT_FALSE(options.empty());
        TCheckBox* checkBox = options[static_cast<size_t>(uniform(0, static_cast<int>(options.size()) - 1))];
        const bool before = checkBox->Checked();
        m_detail << "click " << checkBox->Caption();
        // On the box itself, left of the caption.
        QTest::mouseClick(checkBox->Widget(), Qt::LeftButton, {}, QPoint(7, checkBox->Widget()->height() / 2));
        EXPECT_EQ(checkBox->Checked(), !before) << checkBox->Caption();
    }

    void clickSpinButton()
    {
        TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
        const bool up = chance(0.5);
        const int64_t before = TryStrToInt(spinEdit->Text()).value_or(0);
        m_detail << "click the " << (up ? "up" : "down") << " button of " << spinEditName(spinEdit) << " at "
                 << spinEdit->Text();
        QTest::mouseClick(up ? spinEdit->UpButton() : spinEdit->DownButton(), Qt::LeftButton);
        expectStepped(spinEdit, before, up);
    }

    void expectStepped(TCSpinEdit* spinEdit, int64_t before, bool up)
    {
        const int64_t stepped = std::clamp<int64_t>(before + (up ? 1 : -1), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max());
        EXPECT_EQ(spinEdit->Text(), std::to_string(stepped)) << "one step from " << before;
    }

    void stepWithArrowKey()
    {
        TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
        const bool up = chance(0.5);
        clickInto(spinEdit->Editor(), false);
        const int64_t before = TryStrToInt(spinEdit->Text()).value_or(0);
        m_detail << "key " << (up ? "Up" : "Down") << " in " << spinEditName(spinEdit) << " at " << spinEdit->Text();
        QTest::keyClick(spinEdit->Editor(), up ? Qt::Key_Up : Qt::Key_Down);
        expectStepped(spinEdit, before, up);
    }

    void typeIntoSpinEdit()
    {
        TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
        const bool selectAll = chance(0.6);
        std::string typed;
        if (chance(0.6)) {
            typed = std::to_string(randomCount());
        } else {
            const int length = uniform(1, 4);
            for (int i = 0; i < length; ++i)
                typed += pick(std::array{'0', '1', '2', '3', '5', '7', '9', '-', '+', 'a', ' ', '.'});
        }
        m_detail << "type \"" << typed << "\" into " << spinEditName(spinEdit) << " (\"" << spinEdit->Text() << "\")"
                 << (selectAll ? " after Ctrl+A" : " at the clicked place");
        clickInto(spinEdit->Editor(), selectAll);
        typeText(spinEdit->Editor(), q(typed));
        // Over a selected text, plain digits (other characters are refused) end as typed.
        std::string digits;
        bool signs = false;
        for (char c : typed) {
            if (c >= '0' && c <= '9')
                digits += c;
            signs = signs || c == '-' || c == '+';
        }
        if (selectAll && !signs && !digits.empty() && digits.size() <= 9) {
            EXPECT_EQ(spinEdit->Text(), digits);
        }
    }

    void pasteIntoSpinEdit()
    {
        TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
        const bool selectAll = chance(0.7);
        std::string text;
        if (chance(0.45))
            text = randomBadText();
        else
            text = pick(std::array<std::string, 4>{"", " ", "  ", "+"}) + std::to_string(randomCount())
                   + pick(std::array<std::string, 3>{"", "", " "});
        if (text.rfind("+-", 0) == 0)
            text.erase(0, 1);
        m_detail << "paste \"" << text << "\" into " << spinEditName(spinEdit) << " (\"" << spinEdit->Text() << "\")"
                 << (selectAll ? " over all" : " at the clicked place");
        QGuiApplication::clipboard()->setText(q(text));
        clickInto(spinEdit->Editor(), selectAll);
        QTest::keyClick(spinEdit->Editor(), Qt::Key_V, Qt::ControlModifier);
        if (selectAll) {
            EXPECT_EQ(spinEdit->Text(), afterRepair(text));
        }
    }

    void backspaceInSpinEdit()
    {
        TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
        const bool selectAll = chance(0.4);
        const int presses = uniform(1, 3);
        m_detail << presses << " x Backspace in " << spinEditName(spinEdit) << " (\"" << spinEdit->Text() << "\")"
                 << (selectAll ? " after Ctrl+A" : " at the clicked place");
        clickInto(spinEdit->Editor(), selectAll);
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(spinEdit->Editor(), Qt::Key_Backspace);
        if (selectAll) {
            EXPECT_EQ(spinEdit->Text(), "0") << "an emptied text reads 0";
        }
    }

    // The owner-data list takes any count at once; the AllocBy hint any value.
    void pasteHugeCount()
    {
        TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
        int count = chance(0.5) ? std::numeric_limits<int32_t>::max() : uniform(1000000, std::numeric_limits<int32_t>::max());
        if (spinEdit == form->CSpinEdit2 && chance(0.3))
            count = std::numeric_limits<int32_t>::min();
        m_detail << "paste " << count << " into " << spinEditName(spinEdit);
        QGuiApplication::clipboard()->setText(QString::number(count));
        clickInto(spinEdit->Editor(), true);
        QTest::keyClick(spinEdit->Editor(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(spinEdit->Text(), std::to_string(count));
        m_model.paintCheckDue = true;
    }

    // Dragging the border at the right of a header section resizes that column, and nothing else.
    void dragColumnBorder()
    {
        const bool leftList = chance(0.6);
        ListViewControl* control = leftList ? left() : right();
        QHeaderView* header = control->header();
        const int column = uniform(0, 3);
        const int oldWidth = header->sectionSize(column);
        const int border = header->sectionViewportPosition(column) + oldWidth;
        // Narrow sections share their border with a neighbour, and which one a press picks is Qt's
        // affair; a header scrolled sideways shifts under the pointer as the content narrows.
        if (oldWidth < 8 || header->offset() != 0 || border >= header->viewport()->width())
            return;
        // Within the header: Qt ignores moves left of it.
        const int from = border - 1;
        const int to = std::clamp(from + uniform(-oldWidth - 20, 80), 0, header->viewport()->width() - 1);
        const int dx = to - from;
        const int y = header->height() / 2;
        m_detail << "drag the border of header " << column << " of " << (leftList ? "ListView1" : "ListView2") << " by "
                 << dx;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(from, y));
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(header->viewport(), QPoint(from + dx * step / 4, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(to, y));
        const int newWidth = std::max(0, oldWidth + dx);
        EXPECT_EQ(header->sectionSize(column), newWidth);
        EXPECT_EQ(control->columnWidth(column), newWidth);
        EXPECT_EQ(listNamed(leftList)->Columns()->Items(column)->Width(), newWidth);
        m_model.paintCheckDue = true;
    }

    void clickHeader()
    {
        const bool leftList = chance(0.8);
        const int column = uniform(0, 3);
        QHeaderView* header = (leftList ? left() : right())->header();
        const int centre = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        // A press near a border resizes instead: the user clicks sections that show their middle.
        if (header->sectionSize(column) < 12 || centre < 0 || centre >= header->viewport()->width())
            return;
        m_detail << "click header " << column << " of " << (leftList ? "ListView1" : "ListView2");
        if (!leftList) {
            // The click gives the list the focus, which lands on row 0 when no row is current.
            const int current = right()->currentRow() < 0 && !right()->hasFocus() && right()->itemCount() > 0
                ? 0
                : right()->currentRow();
            const int selected = right()->selectedRow();
            MainFormTest::clickHeader(right(), column);
            EXPECT_EQ(right()->currentRow(), current);
            EXPECT_EQ(right()->selectedRow(), selected);
            return;
        }
        const int oldImage = m_model.leftArrows[static_cast<size_t>(column)];
        const bool ascending = oldImage <= 0;
        TListItem* selectedBefore = form->ListView1->Selected();
        MainFormTest::clickHeader(left(), column);
        m_model.leftArrows.fill(-1);
        m_model.leftArrows[static_cast<size_t>(column)] = oldImage > 0 ? 0 : 1;
        m_detail << (ascending ? " (ascending)" : " (descending)");
        EXPECT_EQ(form->ListView1->Selected(), selectedBefore) << "the selected item stays selected";
        // Each neighbour pair in the order the arrow shows, by the column's compare mode.
        TListItems* items = form->ListView1->Items();
        const TListColumn& sorted = *form->ListView1->Columns()->Items(column);
        const auto key = [&](int row) {
            TListItem* item = items->Item(row);
            return column == 0 ? item->Caption().str() : item->SubItems()->Strings(column - 1);
        };
        for (int row = 0; row + 1 < items->Count(); ++row) {
            const int order = compareAsColumn(sorted, key(row), key(row + 1));
            if (ascending ? order > 0 : order < 0) {
                ADD_FAILURE() << "rows " << row << " and " << row + 1 << " out of order: \"" << key(row) << "\", \""
                              << key(row + 1) << "\"";
                break;
            }
        }
        m_model.paintCheckDue = true;
    }

    void pressKeysInList()
    {
        const bool leftList = chance(0.6);
        ListViewControl* control = leftList ? left() : right();
        if (control->isEditing()) {
            workInEditor(control);
            return;
        }
        control->setFocus(Qt::TabFocusReason);
        const int presses = uniform(1, 3);
        m_detail << "keys in " << (leftList ? "ListView1" : "ListView2") << ":";
        for (int i = 0; i < presses; ++i) {
            const Qt::Key key = pick(std::array{Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home,
                                                Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up});
            const int count = control->itemCount();
            const int before = control->currentRow();
            m_detail << " " << QKeySequence(key).toString().toStdString() << "@" << before;
            QTest::keyClick(control, key);
            const int now = control->currentRow();
            std::optional<int> expected;
            if (count > 0) {
                if (key == Qt::Key_Home)
                    expected = 0;
                else if (key == Qt::Key_End)
                    expected = count - 1;
                else if (key == Qt::Key_Up && before >= 0)
                    expected = std::max(0, before - 1);
                else if (key == Qt::Key_Down && before >= 0)
                    expected = std::min(count - 1, before + 1);
            } else {
                expected = -1;
            }
            if (expected) {
                EXPECT_EQ(now, *expected) << "focused row after the key, from " << before << " of " << count;
            }
            // Left and Right only scroll a report sideways; the other keys move the focus.
            if (now >= 0 && key != Qt::Key_Left && key != Qt::Key_Right) {
                EXPECT_EQ(control->selectedRow(), now) << "the selection follows the keyboard";
                const auto [first, end] = control->visibleRows();
                EXPECT_TRUE(first <= now && now < end) << "focused row " << now << " out of view " << first << ".." << end;
            }
        }
    }

    // Type-ahead: the focused row moves to the next row whose caption starts with what was typed.
    void searchInList()
    {
        const bool leftList = chance(0.8);
        ListViewControl* control = leftList ? left() : right();
        if (control->isEditing()) {
            workInEditor(control);
            return;
        }
        TypeAhead& state = leftList ? m_leftTypeAhead : m_rightTypeAhead;
        if (state.timer.isValid() && state.timer.elapsed() < kSurelyFreshMs && chance(0.05)) {
            // Now and then the user pauses, so that a fresh search starts.
            QTest::qWait(static_cast<int>(kSurelyFreshMs - state.timer.elapsed()) + 10);
        }
        control->setFocus(Qt::TabFocusReason);
        m_detail << "search in " << (leftList ? "ListView1" : "ListView2") << ":";
        if (control->currentRow() < 0 && control->itemCount() > 0 && chance(0.6)) {
            // From a focused row, most of the time, as after working in the list.
            const Qt::Key key = pick(std::array{Qt::Key_Home, Qt::Key_End, Qt::Key_Down});
            m_detail << " " << QKeySequence(key).toString().toStdString() << " first,";
            QTest::keyClick(control, key);
        }
        const int presses = uniform(1, 3);
        for (int i = 0; i < presses; ++i) {
            const qint64 gapMs = state.timer.isValid() ? state.timer.elapsed() : kSurelyFreshMs + 1;
            QString typed(pick(std::array{u'1', u'2', u'5', u'9', u'0', u'3', u'a', u'Z', u'x', u' ', u'\u00fc'}));
            const int count = control->itemCount();
            const int before = control->currentRow();
            // The first letter of the focused row, after a pause, moves on to the next row it fits.
            if (gapMs > kSurelyFreshMs && before >= 0 && before < count && chance(0.6)) {
                const QString caption = captionAt(control, before);
                if (!caption.isEmpty() && caption.at(0) != u' ')
                    typed = caption.left(1);
            }
            m_detail << " '" << typed.toStdString() << "'@" << before << (gapMs > kSurelyFreshMs ? " afresh" : "");
            typeText(control, typed);
            const int now = control->currentRow();
            const bool fresh = gapMs > kSurelyFreshMs;
            if (typed == " " && (!fresh || (before >= 0 && before < count))) {
                // Space outside a typed prefix selects the focused row and starts no search; inside
                // one it goes on with the prefix. Which of the two is not always known.
                if (fresh) {
                    EXPECT_EQ(now, before);
                    EXPECT_EQ(control->selectedRow(), before) << "Space selects the focused row";
                    continue;
                }
                state.known = false;
                state.timer.start(); // not later than the control's own start, if it started
                if (now != before) {
                    EXPECT_TRUE(captionAt(control, now).contains(typed, Qt::CaseInsensitive)) << now;
                }
                continue;
            }
            state.timer.start();
            int from = 0;
            if (fresh) {
                state.prefix = typed;
                state.known = true;
                from = (before < 0 || before >= count - 1) ? 0 : before + 1;
            } else if (gapMs < kSurelyJoinsMs) {
                state.prefix += typed;
                from = std::max(before, 0);
            } else {
                state.known = false;
            }
            if (!leftList) {
                EXPECT_EQ(now, before) << "the owner-data list finds nothing";
                continue;
            }
            if (!state.known) {
                if (now != before) {
                    EXPECT_TRUE(captionAt(control, now).contains(typed, Qt::CaseInsensitive)) << now;
                }
                continue;
            }
            int expected = before;
            for (int step = 0; step < count; ++step) {
                const int row = static_cast<int>((int64_t(from) + step) % count);
                if (captionAt(control, row).startsWith(state.prefix, Qt::CaseInsensitive)) {
                    expected = row;
                    break;
                }
            }
            EXPECT_EQ(now, expected) << "search for \"" << state.prefix.toStdString() << "\" from row " << from;
        }
    }

    void editWithF2()
    {
        const bool leftList = chance(0.8);
        ListViewControl* control = leftList ? left() : right();
        if (control->isEditing()) {
            workInEditor(control);
            return;
        }
        control->setFocus(Qt::TabFocusReason);
        const int current = control->currentRow();
        m_detail << "F2 in " << (leftList ? "ListView1" : "ListView2") << " on row " << current;
        QTest::keyClick(control, Qt::Key_F2);
        const bool onRow = current >= 0 && current < control->itemCount();
        ASSERT_EQ(control->isEditing(), onRow);
        if (!onRow)
            return;
        EXPECT_EQ(control->editedRow(), current);
        ASSERT_NE(control->editor(), nullptr);
        EXPECT_EQ(control->editor()->text(), captionAt(control, current)) << "the editor starts with the caption";
        m_detail << "; ";
        if (chance(0.8))
            workInEditor(control);
    }

    // Typing in an open editor, and ending the edit with Enter or Esc (or leaving it open).
    void workInEditor(ListViewControl* control)
    {
        QLineEdit* editor = control->editor();
        ASSERT_NE(editor, nullptr);
        const bool leftList = control == left();
        if (chance(0.75)) {
            const bool replace = chance(0.7);
            const QString text = pick(std::array<QString, 10>{"", "5a", "x", "42", "Zebra", "  padded ", "\u00fcn\u00ef",
                                                               "0", QString(60, u'w'), "7"});
            m_detail << "type \"" << text.toStdString() << "\" in the editor of " << (leftList ? "ListView1" : "ListView2")
                     << (replace ? " over the text" : " at its end") << "; ";
            if (!replace)
                QTest::keyClick(editor, Qt::Key_End);
            if (text.isEmpty())
                QTest::keyClick(editor, Qt::Key_Delete);
            else
                typeText(editor, text);
            if (leftList)
                m_model.leftEdit.text = editor->text().toStdString();
        }
        const int ending = uniform(0, 9);
        if (ending < 5) {
            m_detail << "Enter";
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (ending < 8) {
            m_detail << "Esc";
            m_cancelling = true;
            QTest::keyClick(editor, Qt::Key_Escape);
            m_cancelling = false;
        } else {
            m_detail << "left open";
            return;
        }
        EXPECT_FALSE(control->isEditing()) << "Enter and Esc end the edit";
    }

    void clickRow()
    {
        const bool leftList = chance(0.65);
        ListViewControl* control = leftList ? left() : right();
        QWidget* viewport = control->viewport();
        const int count = control->itemCount();
        const auto [first, end] = control->visibleRows();
        const int selectedBefore = control->selectedRow();
        const bool hadFocus = control->hasFocus();
        int row = -1;
        if (selectedBefore >= first && selectedBefore < end && chance(0.4))
            row = selectedBefore;
        else if (first < end && chance(0.9))
            row = uniform(first, end - 1);
        QPoint point;
        bool partlyInView = false;
        if (row >= 0) {
            const QRect rect = control->rowRect(row);
            partlyInView = rect.top() < 0 || rect.bottom() >= viewport->height();
            point = QPoint(std::clamp(rect.left() + 20, 0, viewport->width() - 1),
                           std::min(rect.center().y(), viewport->height() - 1));
            if (!rect.contains(point))
                row = -1; // right of the last column, where no row is
        } else {
            // Below the last row, where there is no row.
            const QRect last = count > 0 ? control->rowRect(count - 1) : QRect();
            const int y = last.isEmpty() ? (count > 0 ? -1 : viewport->height() / 2) : last.bottom() + 3;
            if (y < 0 || y >= viewport->height())
                return;
            point = QPoint(20, y);
        }
        m_detail << "click " << (row >= 0 ? "row " + std::to_string(row) : std::string("empty space")) << " of "
                 << (leftList ? "ListView1" : "ListView2") << (row >= 0 && row == selectedBefore ? " (selected)" : "")
                 << (hadFocus ? "" : " (unfocused)") << (partlyInView ? " (partly in view)" : "");
        const bool doubleClick = row >= 0 && chance(0.1);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        if (doubleClick) {
            // The second press of a double-click arrives as a double-click event.
            m_detail << ", double-click";
            // The first press may have scrolled another row under the pointer.
            const int pressed = control->rowAt(point);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
            QTest::qWait(3 * kDoubleClickIntervalMs);
            EXPECT_FALSE(control->isEditing()) << "a double-click starts no edit";
            EXPECT_EQ(control->selectedRow(), pressed);
            return;
        }
        if (row < 0) {
            EXPECT_EQ(control->selectedRow(), -1) << "a click on empty space deselects";
            return;
        }
        EXPECT_EQ(control->selectedRow(), row);
        EXPECT_EQ(control->currentRow(), row);
        if (row == selectedBefore && hadFocus && partlyInView) {
            // The press scrolls the row fully into view, so the release may fall on the next row
            // and start no edit (as in Qt's item views); either way is fine.
            return;
        }
        if (row == selectedBefore && hadFocus) {
            // A click on the selected row of the focused list starts an edit once the double-click
            // interval has passed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return control->isEditing(); }, 2000)) << "no edit after a second click";
            if (control->isEditing()) {
                EXPECT_EQ(control->editedRow(), row);
                m_detail << "; ";
                if (chance(0.7))
                    workInEditor(control);
            }
        } else {
            EXPECT_FALSE(control->isEditing());
        }
    }

    // A spin button held down repeats its step: first after 400 ms, then every 100 ms.
    void holdSpinButton()
    {
        TCSpinEdit* spinEdit = chance(0.75) ? form->CSpinEdit1 : form->CSpinEdit2;
        const bool up = chance(0.5);
        const int heldMs = uniform(550, 750);
        const int64_t before = TryStrToInt(spinEdit->Text()).value_or(0);
        m_detail << "hold the " << (up ? "up" : "down") << " button of " << spinEditName(spinEdit) << " at "
                 << spinEdit->Text() << " for " << heldMs << " ms";
        QToolButton* button = up ? spinEdit->UpButton() : spinEdit->DownButton();
        QElapsedTimer held;
        held.start();
        QTest::mousePress(button, Qt::LeftButton);
        QTest::qWait(heldMs);
        const qint64 heldForMs = held.elapsed();
        QTest::mouseRelease(button, Qt::LeftButton);
        const std::optional<int32_t> after = TryStrToInt(spinEdit->Text());
        ASSERT_TRUE(after.has_value()) << spinEdit->Text();
        const auto clamp = [](int64_t value) {
            return std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        };
        // At least the press and the first repeat; at most one step per 100 ms after the first 400,
        // less Qt's coarse-timer slack (a timer may fire up to 5 % early).
        const int64_t most = 2 + (heldForMs - 380) / 95;
        const int64_t sign = up ? 1 : -1;
        const int64_t fewest = clamp(before + sign * 2);
        const int64_t farthest = clamp(before + sign * most);
        EXPECT_TRUE(std::min(fewest, farthest) <= *after && *after <= std::max(fewest, farthest))
            << "from " << before << " held " << heldForMs << " ms: " << *after;
    }

    void turnWheelInList()
    {
        const bool leftList = chance(0.6);
        ListViewControl* control = leftList ? left() : right();
        QWidget* viewport = control->viewport();
        const int notches = uniform(1, 4) * (chance(0.5) ? 1 : -1);
        const int topBefore = control->topRow();
        m_detail << "wheel " << notches << " notches over " << (leftList ? "ListView1" : "ListView2") << " at top row "
                 << topBefore;
        const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        const int topAfter = control->topRow();
        // Up the list for a turn away from the user, down for a turn towards.
        if (notches > 0) {
            EXPECT_LE(topAfter, topBefore);
        } else {
            EXPECT_GE(topAfter, topBefore);
        }
        EXPECT_EQ(control->visibleRows().first, topAfter);
    }

    // Tab and Shift+Tab walk the controls in their tab order; Space then works the one reached.
    void tabToNextControl()
    {
        const bool backwards = chance(0.3);
        for (ListViewControl* control : {left(), right()}) {
            if (control->isEditing()) {
                m_detail << (backwards ? "Shift+Tab" : "Tab") << " out of the editor of "
                         << (control == left() ? "ListView1" : "ListView2");
                QTest::keyClick(control->editor(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
                EXPECT_FALSE(control->isEditing()) << "leaving the editor ends the edit";
                return;
            }
        }
        const std::vector<TWinControl*> order = tabOrder(*form);
        auto at = std::find(order.begin(), order.end(), form->ActiveControl());
        if (at == order.end()) {
            form->ListView1->FocusWidget()->setFocus(Qt::TabFocusReason);
            at = order.begin();
        }
        const size_t from = static_cast<size_t>(at - order.begin());
        const size_t to = (from + (backwards ? order.size() - 1 : 1)) % order.size();
        m_detail << (backwards ? "Shift+Tab" : "Tab") << " from " << from << " to " << to;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(form->ActiveControl(), order[to]) << "tab order";
        if (!chance(0.5))
            return;
        QWidget* focused = QApplication::focusWidget();
        if (order[to] == form->Button1) {
            const std::optional<int32_t> count = TryStrToInt(form->CSpinEdit1->Text());
            if (!count || *count > kMaxFillCount)
                return;
            m_detail << "; Space on Populate! with " << *count;
            QTest::keyClick(focused, Qt::Key_Space);
            expectFilled(*count);
        } else if (auto* checkBox = dynamic_cast<TCheckBox*>(order[to])) {
            const bool before = checkBox->Checked();
            m_detail << "; Space on " << checkBox->Caption();
            QTest::keyClick(focused, Qt::Key_Space);
            EXPECT_EQ(checkBox->Checked(), !before);
        } else if (auto* spinEdit = dynamic_cast<TCSpinEdit*>(order[to])) {
            const AnsiString before = spinEdit->Text();
            m_detail << "; Space in " << spinEditName(spinEdit);
            QTest::keyClick(focused, Qt::Key_Space);
            EXPECT_EQ(spinEdit->Text(), before) << "a typed space is refused";
        }
    }

    void minimiseAndRestore()
    {
        const bool maximise = chance(0.3);
        m_detail << (maximise ? "maximise" : "minimise") << " and restore";
        const QRect listGeometry = form->ListView1->Widget()->geometry();
        form->SetWindowState(maximise ? wsMaximized : wsMinimized);
        QApplication::processEvents();
        if (maximise) {
            EXPECT_EQ(form->WindowState(), wsMaximized);
            EXPECT_EQ(form->ListView1->Widget()->geometry(), listGeometry) << "the controls keep their places";
        }
        form->SetWindowState(wsNormal);
        QApplication::processEvents();
        // The user clicks the restored window to work in it again.
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        QApplication::processEvents();
        EXPECT_EQ(form->WindowState(), wsNormal);
        EXPECT_TRUE(form->Widget()->isVisible());
        EXPECT_EQ(form->Widget()->size(), QSize(517, 409)) << "restored to the designed client size";
        m_model.paintCheckDue = true;
    }

    const char* spinEditName(TCSpinEdit* spinEdit) const { return spinEdit == form->CSpinEdit1 ? "CSpinEdit1" : "CSpinEdit2"; }

    struct TypeAhead {
        QElapsedTimer timer; // since the last type-ahead key
        QString prefix;
        bool known = false;
    };

    RandomActionsModel m_model;
    std::mt19937_64 m_random;
    std::ostringstream m_detail;
    bool m_cancelling = false;
    TypeAhead m_leftTypeAhead;
    TypeAhead m_rightTypeAhead;
    int m_savedDoubleClickMs = 0;
};

const std::vector<RandomActions::ActionKind>& RandomActions::actionKinds()
{
    static const std::vector<ActionKind> kinds{
        {"Populate!", 6, &RandomActions::clickPopulate},
        {"check box", 4, &RandomActions::clickCheckBox},
        {"spin button", 8, &RandomActions::clickSpinButton},
        {"spin arrow key", 3, &RandomActions::stepWithArrowKey},
        {"type into spin edit", 12, &RandomActions::typeIntoSpinEdit},
        {"paste into spin edit", 6, &RandomActions::pasteIntoSpinEdit},
        {"backspace in spin edit", 3, &RandomActions::backspaceInSpinEdit},
        {"huge item count", 1, &RandomActions::pasteHugeCount},
        {"header click", 9, &RandomActions::clickHeader},
        {"keys in a list", 14, &RandomActions::pressKeysInList},
        {"type-ahead search", 5, &RandomActions::searchInList},
        {"F2 edit", 6, &RandomActions::editWithF2},
        {"row click", 12, &RandomActions::clickRow},
        {"minimise and restore", 1, &RandomActions::minimiseAndRestore},
        {"held spin button", 0.15, &RandomActions::holdSpinButton},
        {"wheel in a list", 3, &RandomActions::turnWheelInList},
        {"Tab", 5, &RandomActions::tabToNextControl},
        {"column border drag", 2, &RandomActions::dragColumnBorder},
    };
    return kinds;
}

TEST_F(RandomActions, EveryActionLeavesAConsistentWindow)
{
    const uint64_t seed = environmentNumber("LVBENCH_RANDOM_SEED", kDefaultSeed);
    const int actions = static_cast<int>(environmentNumber("LVBENCH_RANDOM_ACTIONS", kDefaultActions));
    m_random.seed(seed);
    const auto& kinds = actionKinds();
    std::vector<double> weights;
    for (const auto& kind : kinds)
        weights.push_back(kind.weight);
    std::discrete_distribution<size_t> choose(weights.begin(), weights.end());
    const bool verbose = environmentNumber("LVBENCH_RANDOM_VERBOSE", 0) != 0;
    std::deque<std::string> history; // the last actions in detail, for the failure message

    checkWindow(*this, m_model);
    for (int index = 0; index < actions && !HasFailure(); ++index) {
        const ActionKind& kind = kinds[choose(m_random)];
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", action " << index << " (" << kind.name << ")");
        m_detail.str("");
        (this->*kind.run)();
        QApplication::processEvents();
        if (index % 16 == 0)
            m_model.paintCheckDue = true;
        history.push_back(std::to_string(index) + ": " + m_detail.str());
        if (verbose)
            std::printf("%s\n", history.back().c_str());
        if (history.size() > 12)
            history.pop_front();
        checkWindow(*this, m_model);
        if (HasFailure()) {
            std::string last;
            for (const auto& line : history)
                last += "\n  " + line;
            ADD_FAILURE() << "seed " << seed << " (LVBENCH_RANDOM_SEED), failed at action " << index << " ("
                          << kind.name << "); the last actions:" << last;
        }
    }
}
