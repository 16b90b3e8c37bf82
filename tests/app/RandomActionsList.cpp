#include "RandomActionsList.h"

#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Type-ahead keys join into one prefix while each comes within a second of the last. The test's
// clock starts just after the control's: a gap above a second by the test's clock is surely one for
// the control, and one well below it surely joins; in between the prefix is not known.
constexpr qint64 kSurelyJoinsMs = 900;
constexpr qint64 kSurelyFreshMs = 1010;

} // namespace

ListViewControl* RandomListActions::listUnlessEditing(double leftChance)
{
    ListViewControl* control = chance(leftChance) ? left() : right();
    if (!control->isEditing())
        return control;
    workInEditor(control);
    return nullptr;
}

QString RandomListActions::captionAt(ListViewControl* control, int row)
{
    if (control == right())
        return QString::number(row);
    return q(form->ListView1->Items()->Item(row)->Caption());
}

void RandomListActions::clickHeader()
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
        ShownMainForm::clickHeader(right(), column);
        EXPECT_EQ(right()->currentRow(), current);
        EXPECT_EQ(right()->selectedRow(), selected);
        return;
    }
    const int oldImage = m_model.leftArrows[static_cast<size_t>(column)];
    const bool ascending = oldImage <= 0;
    TListItem* selectedBefore = form->ListView1->Selected();
    ShownMainForm::clickHeader(left(), column);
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

void RandomListActions::pressKeysInList()
{
    ListViewControl* control = listUnlessEditing(0.6);
    if (!control)
        return;
    const bool leftList = control == left();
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

void RandomListActions::searchInList()
{
    ListViewControl* control = listUnlessEditing(0.8);
    if (!control)
        return;
    const bool leftList = control == left();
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

void RandomListActions::editWithF2()
{
    ListViewControl* control = listUnlessEditing(0.8);
    if (!control)
        return;
    const bool leftList = control == left();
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

void RandomListActions::clickRow()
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

void RandomListActions::turnWheelInList()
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

void RandomListActions::dragColumnBorder()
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

void RandomListActions::workInEditor(ListViewControl* control)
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
        m_run.cancelling = true;
        QTest::keyClick(editor, Qt::Key_Escape);
        m_run.cancelling = false;
    } else {
        m_detail << "left open";
        return;
    }
    EXPECT_FALSE(control->isEditing()) << "Enter and Esc end the edit";
}
