// The real form as an accessibility client reads it: through QAccessible's interfaces only, with
// accessibility switched on and every event the widgets send recorded.
#include "AccessibilityFixture.h"

#include <algorithm>
#include <numeric>

TEST_F(Accessibility, LeftListAfterPopulateIsATableOfItsRows)
{
    populate("10000");
    QApplication::processEvents();
    QAccessibleInterface* list = of(left());
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Table);
    EXPECT_EQ(table->rowCount(), 10000);
    ASSERT_EQ(table->columnCount(), 4);

    const QStringList captions{"test", "test2", "test3", "test4"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(table->columnDescription(column), captions[column]);
        QAccessibleInterface* header = headerOf(left(), column);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(header->text(QAccessible::Name), captions[column]);
        EXPECT_FALSE(header->rect().isEmpty());
        QAccessibleInterface* cell = table->cellAt(0, column);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells(), QList<QAccessibleInterface*>{header});
    }

    EXPECT_EQ(rowThroughTable(left(), 0), expectedRowTexts(0));
    EXPECT_EQ(rowThroughTable(left(), 9999), expectedRowTexts(9999));
    QAccessibleInterface* first = table->cellAt(0, 0);
    QAccessibleInterface* last = table->cellAt(9999, 0);
    EXPECT_EQ(first->role(), QAccessible::Cell);
    EXPECT_EQ(first->parent(), list);
    EXPECT_EQ(first->tableCellInterface()->rowIndex(), 0);
    EXPECT_EQ(last->tableCellInterface()->rowIndex(), 9999);
    EXPECT_EQ(first->rect(), QRect(left()->viewport()->mapToGlobal(left()->cellRect(0, 0).topLeft()),
                                   left()->cellRect(0, 0).size()));
    EXPECT_TRUE(last->rect().isEmpty()) << "row 9999 is out of view";
    EXPECT_TRUE(last->state().offscreen);
    EXPECT_FALSE(first->state().offscreen);
    QAccessibleInterface* none = noCellOf(left());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(table->cellAt(10000, 0), none);
    EXPECT_EQ(table->cellAt(0, 4), none);
    EXPECT_EQ(table->cellAt(-1, 0), none);
    EXPECT_EQ(none->tableCellInterface()->rowIndex(), -1);
    EXPECT_EQ(none->tableCellInterface()->columnIndex(), -1);
    EXPECT_EQ(list->indexOfChild(none), -1);
    EXPECT_EQ(table->cellAt(0, 0), first) << "asked again, the same cell";
}

TEST_F(Accessibility, AClickSelectsAndFocusesTheRowAndAnnouncesIt)
{
    populate("10000");
    left()->setFocus();
    QApplication::processEvents();
    recordedEvents.clear();
    QAccessibleTableInterface* table = tableOf(left());
    EXPECT_TRUE(table->selectedRows().isEmpty());

    QTest::mouseClick(left()->viewport(), Qt::LeftButton, {}, left()->rowRect(3).center());
    EXPECT_EQ(table->selectedRows(), QList<int>{3});
    EXPECT_EQ(table->selectedRowCount(), 1);
    EXPECT_TRUE(table->isRowSelected(3));
    QStringList selectedTexts;
    for (QAccessibleInterface* cell : table->selectedCells()) {
        EXPECT_TRUE(cell->state().selected);
        EXPECT_TRUE(cell->tableCellInterface()->isSelected());
        selectedTexts.append(cell->text(QAccessible::Name));
    }
    EXPECT_EQ(selectedTexts, expectedRowTexts(3));
    EXPECT_FALSE(table->cellAt(2, 0)->state().selected);
    EXPECT_TRUE(table->cellAt(3, 0)->state().focused);
    EXPECT_EQ(of(left())->focusChild(), table->cellAt(3, 0));

    const auto added = eventsFor(left(), QAccessible::SelectionAdd);
    ASSERT_EQ(added.size(), 1u) << "for the caption cell, which stands for the row";
    EXPECT_EQ(added[0].row, 3);
    EXPECT_EQ(added[0].column, 0);
    const auto focus = eventsFor(left(), QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].row, 3);
    EXPECT_EQ(focus[0].column, 0);

    // The next row by keyboard: the old row is announced as deselected.
    recordedEvents.clear();
    QTest::keyClick(left(), Qt::Key_Down);
    EXPECT_EQ(table->selectedRows(), QList<int>{4});
    const auto removed = eventsFor(left(), QAccessible::SelectionRemove);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].row, 3);
    EXPECT_EQ(eventsFor(left(), QAccessible::SelectionAdd).at(0).row, 4);

    // A client selects and unselects through the table.
    EXPECT_TRUE(table->selectRow(7));
    EXPECT_EQ(left()->selectedRow(), 7);
    EXPECT_FALSE(table->unselectRow(6));
    EXPECT_TRUE(table->unselectRow(7));
    EXPECT_EQ(left()->selectedRow(), -1);
    EXPECT_FALSE(table->selectRow(10000));
}

// Clients find a cell's row from its index (GetIndexInParent, then GetRowAtIndex through child()).
// While the cells are few, cell (row, column) is child row * columns + column; beyond that the
// indexes are those of the rows in view, (row % rows in view) * columns + column, so that every
// row in view has an index at any count. The headers and the open editor come after the cells.
TEST_F(Accessibility, ChildIndexesAreThoseOfTheRowsInViewThenTheHeadersAndTheEditor)
{
    QAccessibleInterface* list = of(left());
    for (const char* fill : {"10", "10000"}) {
        SCOPED_TRACE(fill);
        populate(fill);
        QApplication::processEvents();
        const int rows = left()->itemCount();
        const auto [firstInView, endInView] = left()->visibleRows();
        ASSERT_EQ(firstInView, 0);
        const int window = rows <= 10 ? rows : endInView;
        const int count = list->childCount();
        EXPECT_EQ(count, 4 * window + 4) << "the cells of the window and the headers";
        for (int index = 0; index < count; ++index) {
            QAccessibleInterface* child = list->child(index);
            ASSERT_NE(child, nullptr) << index;
            EXPECT_EQ(list->indexOfChild(child), index);
            EXPECT_EQ(child->parent(), list);
        }
        for (int index : {0, 5, 4 * window - 1}) {
            QAccessibleInterface* cell = list->child(index);
            ASSERT_NE(cell, nullptr) << index;
            EXPECT_EQ(cell->tableCellInterface()->rowIndex(), index / 4);
            EXPECT_EQ(cell->tableCellInterface()->columnIndex(), index % 4);
            EXPECT_EQ(tableOf(left())->cellAt(index / 4, index % 4), cell);
        }
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(list->child(4 * window + column), headerOf(left(), column));
            EXPECT_EQ(list->indexOfChild(headerOf(left(), column)), 4 * window + column);
        }
        EXPECT_EQ(list->child(4 * window + 4), nullptr) << "no editor open";
        EXPECT_EQ(list->child(-1), nullptr);

        // The editor's parent is the table, which lists it at the index it gives.
        left()->editRow(2);
        ASSERT_NE(left()->editor(), nullptr);
        QAccessibleInterface* editor = list->child(4 * window + 4);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->object(), left()->editor());
        EXPECT_EQ(editor->parent(), list);
        EXPECT_EQ(list->indexOfChild(editor), 4 * window + 4);
        EXPECT_EQ(editor->parent()->child(editor->parent()->indexOfChild(editor)), editor);
        EXPECT_EQ(list->childCount(), count + 1);
        EXPECT_EQ(list->focusChild(), editor);
        QTest::keyClick(left()->editor(), Qt::Key_Escape);
        EXPECT_EQ(left()->editor(), nullptr);
    }

    // The point of a cell finds that cell.
    const QRect cell = left()->cellRect(2, 1);
    const QPoint global = left()->viewport()->mapToGlobal(cell.center());
    EXPECT_EQ(list->childAt(global.x(), global.y()), tableOf(left())->cellAt(2, 1));

    // Scrolled to the end, the cells that came into view or left it are new ones (a client's cached
    // states of the old ones would be stale), and the children are the rows now in view.
    QAccessibleInterface* far = tableOf(left())->cellAt(9999, 2);
    const QAccessible::Id farId = QAccessible::uniqueId(far);
    QAccessibleInterface* top = tableOf(left())->cellAt(0, 1);
    const QAccessible::Id topId = QAccessible::uniqueId(top);
    left()->scrollToRow(9999);
    // A client's first question after the scroll may be about the cell that has to go.
    EXPECT_EQ(list->indexOfChild(top), -1);
    EXPECT_EQ(QAccessible::accessibleInterface(farId), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(topId), nullptr);
    const auto [first, end] = left()->visibleRows();
    ASSERT_EQ(end, 10000);
    const int window = end - first;
    EXPECT_EQ(list->childCount(), 4 * window + 4);
    std::vector<int> rowsOfChildren;
    for (int index = 0; index < 4 * window; index += 4)
        rowsOfChildren.push_back(list->child(index)->tableCellInterface()->rowIndex());
    std::sort(rowsOfChildren.begin(), rowsOfChildren.end());
    std::vector<int> inView(window);
    std::iota(inView.begin(), inView.end(), first);
    EXPECT_EQ(rowsOfChildren, inView);
    QAccessibleInterface* last = tableOf(left())->cellAt(9999, 0);
    EXPECT_EQ(list->indexOfChild(last), 4 * (9999 % window));
    EXPECT_EQ(list->child(4 * (9999 % window)), last);
    EXPECT_EQ(list->child(4 * window), headerOf(left(), 0));
}

TEST_F(Accessibility, ListStyleIsAListOfCaptions)
{
    populate("100");
    left()->setViewStyle(ListViewControl::ViewStyle::List);
    QAccessibleInterface* list = of(left());
    EXPECT_EQ(list->role(), QAccessible::List);
    QAccessibleTableInterface* table = list->tableInterface();
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->rowCount(), 100);
    EXPECT_EQ(list->childCount(), 100) << "no header cells, one cell per row";
    QAccessibleInterface* cell = list->child(0);
    EXPECT_EQ(cell->role(), QAccessible::ListItem);
    EXPECT_EQ(cell->text(QAccessible::Name), "0");
    EXPECT_EQ(list->child(42)->text(QAccessible::Name), "42");
    EXPECT_EQ(table->cellAt(0, 1), noCellOf(left()));
    EXPECT_TRUE(cell->tableCellInterface()->columnHeaderCells().isEmpty());
}

TEST_F(Accessibility, OwnerDataAtTheLargestCountBuildsOnlyTheRowsAskedFor)
{
    countOwnerData();
    pasteInto(form->CSpinEdit1, "2147483647");
    QApplication::processEvents();
    builtRows.clear();

    QAccessibleInterface* list = of(right());
    QAccessibleTableInterface* table = list->tableInterface();
    EXPECT_EQ(table->rowCount(), INT_MAX);
    const int children = list->childCount();
    const auto [first, end] = right()->visibleRows();
    ASSERT_EQ(first, 0);
    EXPECT_EQ(children, end * 4 + 4) << "the cells of the rows in view and the headers";
    EXPECT_TRUE(builtRows.empty()) << "counting rows and children builds none";

    QAccessibleInterface* last = table->cellAt(INT_MAX - 1, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(rowThroughTable(right(), INT_MAX - 1), expectedRowTexts(INT_MAX - 1));
    EXPECT_EQ(last->tableCellInterface()->rowIndex(), INT_MAX - 1);
    EXPECT_EQ(table->cellAt(INT_MAX - 1, 3)->text(QAccessible::Name), "SubItem2_2147483646");
    EXPECT_EQ(builtRows, std::vector<int>{INT_MAX - 1}) << "only the row asked for, once";

    // Reading every child builds each row in view once (its caption first), and no other row.
    builtRows.clear();
    for (int index = 0; index < children; ++index)
        list->child(index)->text(QAccessible::Name);
    std::vector<int> inView;
    for (int row = first; row < end; ++row)
        inView.push_back(row);
    EXPECT_EQ(builtRows, inView);
    stopCountingOwnerData();
}

TEST_F(Accessibility, CellsAreMadeOnDemandAndTheirNumberStaysBounded)
{
    pasteInto(form->CSpinEdit1, "2147483647");
    QApplication::processEvents();
    QAccessibleTableInterface* table = tableOf(right());
    auto* accessible = dynamic_cast<ListViewAccessible*>(of(right()));
    ASSERT_NE(accessible, nullptr);
    const QAccessible::Id firstId = QAccessible::uniqueId(table->cellAt(0, 0));
    const int reads = 3 * ListViewAccessible::kMaxCachedCells;
    for (int row = 0; row < reads; ++row) {
        QAccessibleInterface* cell = table->cellAt(INT_MAX - 1 - row, row % 4);
        ASSERT_NE(cell, nullptr);
        EXPECT_LE(accessible->cachedCellCount(), ListViewAccessible::kMaxCachedCells);
    }
    EXPECT_EQ(accessible->cachedCellCount(), ListViewAccessible::kMaxCachedCells);
    EXPECT_EQ(QAccessible::accessibleInterface(firstId), nullptr) << "the least recently read cell went";

    // A smaller count drops the cells beyond it; the one left is the table's first child, named to
    // clients as created with the count change.
    pasteInto(form->CSpinEdit1, "10");
    QApplication::processEvents();
    EXPECT_EQ(accessible->cachedCellCount(), 1);
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_EQ(table->cellAt(10, 0), noCellOf(right()));
}

TEST_F(Accessibility, CountChangesAreAnnouncedOncePerBurst)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        ListViewControl* list;
        QAccessibleTableModelChangeEvent::ModelChangeType change;
        int firstRow;
        int lastRow;
    };
    using Change = QAccessibleTableModelChangeEvent;
    const Case cases[] = {
        {"first fill", [this] { populate("3000"); }, left(), Change::RowsInserted, 0, 2999},
        {"fill again: every row replaced", [this] { populate("3000"); }, left(), Change::ModelReset, -1,
         -1},
        {"owner data grows", [this] { pasteInto(form->CSpinEdit1, "12000"); }, right(),
         Change::RowsInserted, 3000, 11999},
        {"owner data shrinks", [this] { pasteInto(form->CSpinEdit1, "20"); }, right(),
         Change::RowsRemoved, 20, 11999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QApplication::processEvents();
        recordedEvents.clear();
        c.act();
        // A fill's count reaches the control from a posted call, which posts the announcement.
        QApplication::processEvents();
        QApplication::processEvents();
        const auto changes = eventsFor(c.list, QAccessible::TableModelChanged);
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].change, c.change);
        EXPECT_EQ(changes[0].firstRow, c.firstRow);
        EXPECT_EQ(changes[0].lastRow, c.lastRow);
        // Then a child of the table created: what a client that ignores model changes hears of
        // (children-changed:add), so that it reads the new count.
        const auto change = std::find_if(recordedEvents.begin(), recordedEvents.end(), [&](const RecordedEvent& e) {
            return e.object == c.list && e.type == QAccessible::TableModelChanged;
        });
        const auto created = std::find_if(change, recordedEvents.end(), [&](const RecordedEvent& e) {
            return e.object == c.list && e.type == QAccessible::ObjectCreated;
        });
        ASSERT_NE(created, recordedEvents.end()) << "no child created after the model change";
        EXPECT_TRUE(created->valid);
        EXPECT_EQ(eventsFor(c.list, QAccessible::ObjectCreated).size(), 1u);
    }
}

TEST_F(Accessibility, TheOtherControlsNameThemselves)
{
    // Every button, check box and captioned label of the form, by its caption.
    struct Case {
        QWidget* widget;
        QAccessible::Role role;
        QString name;
    };
    std::vector<Case> cases;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* component = form->Components(i);
        if (auto* button = dynamic_cast<TButton*>(component))
            cases.push_back({button->Widget(), QAccessible::Button, QString::fromStdString(button->Caption())});
        else if (auto* checkBox = dynamic_cast<TCheckBox*>(component))
            cases.push_back({checkBox->Widget(), QAccessible::CheckBox, QString::fromStdString(checkBox->Caption())});
        else if (auto* label = dynamic_cast<TLabel*>(component); label && !label->Caption().empty())
            cases.push_back({label->Widget(), QAccessible::StaticText, QString::fromStdString(label->Caption())});
    }
    ASSERT_FALSE(cases.empty());
    for (const Case& c : cases) {
        QAccessibleInterface* iface = of(c.widget);
        EXPECT_EQ(iface->role(), c.role) << c.name.toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
    }
    for (TCheckBox* option : optionCheckBoxes(*form)) {
        option->SetChecked(true);
        EXPECT_TRUE(of(option->Widget())->state().checked) << option->Caption();
    }
}

TEST_F(Accessibility, TheSpinEditsAreNamedAfterTheLabelsThatStandForThem)
{
    struct Case {
        TCSpinEdit* spinEdit;
        TLabel* label;
        QString name;
    };
    for (const Case& c : {Case{form->CSpinEdit1, form->Label1, "Items:"}, Case{form->CSpinEdit2, form->Label3, "AllocBy"}}) {
        QAccessibleInterface* spin = of(c.spinEdit->Editor());
        EXPECT_EQ(spin->role(), QAccessible::SpinBox);
        EXPECT_EQ(spin->text(QAccessible::Name), c.name);
        // Clients that follow relations find the label as the spin edit's label.
        const auto labels = spin->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << c.name.toStdString();
        EXPECT_EQ(labels.front().first, of(c.label->Widget()));
    }
}

TEST_F(Accessibility, TheSpinEditIsASpinBoxThatReportsItsValue)
{
    QAccessibleInterface* spin = of(form->CSpinEdit1->Editor());
    EXPECT_EQ(spin->role(), QAccessible::SpinBox);
    EXPECT_EQ(spin->text(QAccessible::Value), "10000");
    QAccessibleValueInterface* value = spin->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 10000);
    EXPECT_EQ(value->minimumStepSize().toInt(), 1);
    EXPECT_EQ(value->maximumValue().toInt(), INT_MAX) << "no limits while MinValue equals MaxValue";
    ASSERT_NE(spin->textInterface(), nullptr);
    EXPECT_EQ(spin->textInterface()->text(0, spin->textInterface()->characterCount()), "10000");

    ASSERT_EQ(spin->childCount(), 2);
    EXPECT_EQ(spin->child(0)->text(QAccessible::Name), "Up");
    EXPECT_EQ(spin->child(1)->text(QAccessible::Name), "Down");

    // Every change of the text is announced with the new value, and steps go through the spin edit.
    recordedEvents.clear();
    typeInto(form->CSpinEdit1, "25");
    EXPECT_EQ(eventsFor(form->CSpinEdit1->Editor(), QAccessible::ValueChanged).size(), 2u);
    spin->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(form->CSpinEdit1->Text(), "26");
    EXPECT_EQ(right()->itemCount(), 26) << "the step raised OnChange";
    value->setCurrentValue(40);
    EXPECT_EQ(form->CSpinEdit1->Text(), "40");

    // A text that holds no integer reads as MinValue and stays as it is (the form's handler would
    // put "0" back through Value, so it is out of the way here).
    const TNotifyEvent handler = form->CSpinEdit1->OnChange;
    form->CSpinEdit1->OnChange = nullptr;
    pasteInto(form->CSpinEdit1, "4x");
    EXPECT_EQ(value->currentValue().toInt(), 0);
    EXPECT_EQ(form->CSpinEdit1->Text(), "4x");
    form->CSpinEdit1->OnChange = handler;
}

// A review of the screen shows a text where its characters are: each character of the spin edit's
// text has its place, left to right inside the spin edit, wherever the cursor stands.
TEST_F(Accessibility, TheSpinEditsCharactersHaveTheirPlaces)
{
    QLineEdit* editor = form->CSpinEdit1->Editor();
    QAccessibleTextInterface* text = of(editor)->textInterface();
    ASSERT_NE(text, nullptr);
    pasteInto(form->CSpinEdit1, "10000");
    const QRect field(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    for (int cursor : {0, 2, 5}) {
        SCOPED_TRACE(testing::Message() << "cursor at " << cursor);
        editor->setCursorPosition(cursor);
        std::vector<QRect> places;
        for (int offset = 0; offset < 5; ++offset) {
            places.push_back(text->characterRect(offset));
            EXPECT_FALSE(places.back().isEmpty()) << offset;
            EXPECT_TRUE(field.contains(places.back())) << offset;
            if (offset > 0) {
                EXPECT_EQ(places[offset].left(), places[offset - 1].right() + 1) << offset;
            }
        }
        EXPECT_TRUE(text->characterRect(5).isEmpty());
        EXPECT_TRUE(text->characterRect(-1).isEmpty());
    }
    const QRect zero = [&] {
        editor->setCursorPosition(0);
        return text->characterRect(0);
    }();
    editor->setCursorPosition(5);
    EXPECT_EQ(text->characterRect(0), zero) << "the place does not move with the cursor";
}

TEST_F(Accessibility, AValueSetOnASpinEditStaysWithinTheRangeItReports)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QVariant value;
        const char* text; // what the spin edit holds afterwards, from "10000"
        int ownerDataRows;
    };
    const Case unlimited[] = {
        {1e12, "2147483647", INT_MAX}, {-1e12, "-2147483648", 0}, {inf, "2147483647", INT_MAX},
        {-inf, "-2147483648", 0},      {nan, "10000", 10000},     {5.5, "6", 6},
        {-5.5, "-6", 0},               {2147483647.4, "2147483647", INT_MAX},
        {QStringLiteral("12"), "12", 12}, {QStringLiteral("many"), "10000", 10000},
    };
    QAccessibleValueInterface* value = of(form->CSpinEdit1->Editor())->valueInterface();
    ASSERT_NE(value, nullptr);
    for (const Case& c : unlimited) {
        SCOPED_TRACE(c.value.toString().toStdString());
        pasteInto(form->CSpinEdit1, "10000");
        value->setCurrentValue(c.value);
        EXPECT_EQ(form->CSpinEdit1->Text(), c.text);
        EXPECT_EQ(right()->itemCount(), c.ownerDataRows);
    }

    // With limits of its own the spin edit reports them, and a value stops at them.
    form->CSpinEdit2->SetMinValue(-5);
    form->CSpinEdit2->SetMaxValue(100);
    QAccessibleValueInterface* limited = of(form->CSpinEdit2->Editor())->valueInterface();
    EXPECT_EQ(limited->minimumValue().toInt(), -5);
    EXPECT_EQ(limited->maximumValue().toInt(), 100);
    const std::pair<double, const char*> limitedCases[] = {{1e12, "100"}, {-inf, "-5"}, {42, "42"}};
    for (const auto& [wanted, text] : limitedCases) {
        limited->setCurrentValue(wanted);
        EXPECT_EQ(form->CSpinEdit2->Text(), text) << wanted;
    }

    // A spin edit that cannot change takes no value.
    QLineEdit* editor = form->CSpinEdit1->Editor();
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "disabled");
        pasteInto(form->CSpinEdit1, "10000");
        editor->setReadOnly(readOnly);
        editor->setEnabled(readOnly);
        EXPECT_FALSE(of(editor)->state().editable);
        value->setCurrentValue(7);
        EXPECT_EQ(form->CSpinEdit1->Text(), "10000");
        editor->setReadOnly(false);
        editor->setEnabled(true);
    }
}

TEST_F(Accessibility, TheSpinEditsTextIsEditableAsALineEditsIs)
{
    QAccessibleInterface* spin = of(form->CSpinEdit1->Editor());
    QAccessibleEditableTextInterface* editable = spin->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    EXPECT_TRUE(spin->state().editable);
    struct Case {
        const char* what;
        std::function<void()> edit;
        const char* text; // from "10000"
    };
    const Case cases[] = {
        {"insert", [&] { editable->insertText(1, "2"); }, "120000"},
        {"delete", [&] { editable->deleteText(0, 2); }, "000"},
        {"replace", [&] { editable->replaceText(1, 3, "5"); }, "1500"},
        {"replace everything", [&] { editable->replaceText(0, 5, "77"); }, "77"},
        {"offsets beyond the text", [&] { editable->insertText(99, "1"); }, "100001"},
        {"offsets before the text", [&] { editable->deleteText(-3, 1); }, "0000"},
        {"an end before the start", [&] { editable->replaceText(3, 1, "9"); }, "100900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pasteInto(form->CSpinEdit1, "10000");
        c.edit();
        EXPECT_EQ(form->CSpinEdit1->Text(), c.text);
        EXPECT_EQ(right()->itemCount(), form->CSpinEdit1->Value()) << "the edit raised OnChange";
    }

    pasteInto(form->CSpinEdit1, "10000");
    form->CSpinEdit1->Editor()->setReadOnly(true);
    editable->insertText(0, "5");
    EXPECT_EQ(form->CSpinEdit1->Text(), "10000") << "read-only";
    form->CSpinEdit1->Editor()->setReadOnly(false);
}

TEST_F(Accessibility, TheFormIsAFrameNamedWithItsCaption)
{
    QAccessibleInterface* window = of(form->Widget());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "frmMain");
    EXPECT_EQ(of(left())->parent(), window);
}

TEST_F(Accessibility, TheListsAreToldApartByTheirNames)
{
    QAccessibleInterface* stored = of(left());
    QAccessibleInterface* ownerData = of(right());
    EXPECT_EQ(stored->text(QAccessible::Name), "Stored");
    EXPECT_EQ(ownerData->text(QAccessible::Name), "OwnerData");
    const auto labels = ownerData->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first, of(form->Label2->Widget()));
    EXPECT_EQ(form->Label2->Caption(), "OwnerData") << "what the window shows stays";
}

TEST_F(Accessibility, TheTimeIsLabelledByItsCaption)
{
    populate("10");
    QAccessibleInterface* time = of(form->lblTime->Widget());
    EXPECT_EQ(time->text(QAccessible::Name), QString::fromStdString(form->lblTime->Caption()));
    const auto labels = time->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first, of(form->Label4->Widget()));
    const auto labelled = of(form->Label4->Widget())->relations(QAccessible::Labelled);
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled.front().first, time);
}

// What a screen reader does after each move: the cell that took the focus, asked for its index in
// the table, maps back to its row through the table (Qt 6.4's bridge has no TableCell interface),
// and the row's cells read the whole row.
TEST_F(Accessibility, EveryMoveTellsTheFocusedCellsRowHoweverFarItGoes)
{
    pasteInto(form->CSpinEdit1, "2147483647");
    right()->setFocus();
    QApplication::processEvents();
    struct Move {
        Qt::Key key;
        int row;
    };
    ASSERT_EQ(right()->currentRow(), 0) << "the focus lands on the first row";
    std::vector<Move> moves(22, Move{Qt::Key_Down, 0});
    for (size_t i = 0; i < moves.size(); ++i)
        moves[i].row = static_cast<int>(i) + 1;
    const std::vector<Move> jumps = {{Qt::Key_End, INT_MAX - 1}, {Qt::Key_Home, 0},         {Qt::Key_End, INT_MAX - 1},
                                     {Qt::Key_Up, INT_MAX - 2},  {Qt::Key_Up, INT_MAX - 3}, {Qt::Key_Home, 0},
                                     {Qt::Key_PageDown, -1},     {Qt::Key_End, INT_MAX - 1}};
    moves.insert(moves.end(), jumps.begin(), jumps.end());
    QAccessibleInterface* list = of(right());
    QAccessibleTableInterface* table = tableOf(right());
    for (const Move& move : moves) {
        SCOPED_TRACE(testing::Message() << "key " << move.key << " to row " << move.row);
        recordedEvents.clear();
        QTest::keyClick(right(), move.key);
        const int row = right()->currentRow();
        if (move.row >= 0) {
            ASSERT_EQ(row, move.row);
        }
        const auto focus = eventsFor(right(), QAccessible::Focus);
        ASSERT_EQ(focus.size(), 1u);
        QAccessibleInterface* cell = QAccessible::accessibleInterface(focus[0].cellId);
        ASSERT_NE(cell, nullptr) << "the focused cell lives";
        // Every row has an index, as row 0 has, that leads back to its cell.
        const auto [first, end] = right()->visibleRows();
        const int index = list->indexOfChild(cell);
        ASSERT_EQ(index, (row % (end - first)) * 4);
        ASSERT_EQ(list->child(index), cell);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
        EXPECT_EQ(list->focusChild(), cell);
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column) {
            QAccessibleInterface* rowCell = table->cellAt(row, column);
            EXPECT_FALSE(rowCell->state().offscreen) << column;
            texts.append(rowCell->text(QAccessible::Name));
        }
        EXPECT_EQ(texts, expectedRowTexts(row));
    }
}

// A screen reader spends tens of milliseconds on each event, and a held arrow key moves every 30 ms
// or so: a move sends no more than Qt's own views do (the bridge makes a focused-state change of
// the old and of the new cell out of each focus event). Every event names a live cell with a name.
TEST_F(Accessibility, AMoveSendsAsFewEventsAsQtsOwnViews)
{
    populate("100001");
    pasteInto(form->CSpinEdit1, "1000000");
    QApplication::processEvents();
    const std::vector<Qt::Key> downs(20, Qt::Key_Down);
    struct Case {
        const char* what;
        ListViewControl* list;
        std::vector<Qt::Key> keys;
    };
    const Case cases[] = {
        {"stored, Down 20 times", left(), downs},
        {"owner data, Down 20 times", right(), downs},
        {"owner data, jumps", right(), {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Up, Qt::Key_Home, Qt::Key_PageDown}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.list->setFocus();
        QApplication::processEvents();
        for (Qt::Key key : c.keys) {
            SCOPED_TRACE(testing::Message() << "key " << key << " from row " << c.list->currentRow());
            recordedEvents.clear();
            QTest::keyClick(c.list, key);
            int selection = 0;
            int focus = 0;
            int focusStates = 0;
            for (const RecordedEvent& event : recordedEvents) {
                const bool cellEvent = event.cellId != 0;
                switch (event.type) {
                case QAccessible::Selection:
                case QAccessible::SelectionAdd:
                case QAccessible::SelectionRemove:
                    ++selection;
                    break;
                case QAccessible::Focus:
                    ++focus;
                    focusStates += 2;
                    break;
                case QAccessible::StateChanged:
                    focusStates += event.changed.focused ? 1 : 0;
                    break;
                default:
                    continue;
                }
                if (cellEvent) {
                    EXPECT_TRUE(event.valid) << "row " << event.row;
                    EXPECT_FALSE(event.name.isEmpty()) << "row " << event.row;
                    EXPECT_NE(QAccessible::accessibleInterface(event.cellId), nullptr) << "row " << event.row;
                }
            }
            EXPECT_LE(selection, 2);
            EXPECT_EQ(focus, 1);
            EXPECT_LE(focusStates, 2);
        }
    }
}

// A held arrow key: the first move is announced at once, the repeats together once they stop, for
// the row they reached; a move on its own again at once.
TEST_F(Accessibility, MovesInQuickSuccessionAreAnnouncedOnceTheyStop)
{
    // Times far above what a busy machine stalls a test for: the moves below come with no time
    // between them, so only a stall of a second (the quiet time) could split them.
    constexpr ListViewMoveAnnouncer::Pacing pacing{2000, 1000};
    ListViewMoveAnnouncer::setPacing(pacing);
    pasteInto(form->CSpinEdit1, "1000000");
    right()->setFocus();
    QApplication::processEvents();
    QTest::qWait(pacing.aloneMs);
    auto focusRows = [this] {
        std::vector<int> rows;
        for (const RecordedEvent& event : eventsFor(right(), QAccessible::Focus))
            rows.push_back(event.row);
        return rows;
    };
    auto selections = [this] {
        std::vector<std::pair<QAccessible::Event, int>> found;
        for (const RecordedEvent& event : recordedEvents) {
            if (event.object == right() && (event.type == QAccessible::SelectionAdd || event.type == QAccessible::SelectionRemove))
                found.emplace_back(event.type, event.row);
        }
        return found;
    };
    using Selections = std::vector<std::pair<QAccessible::Event, int>>;

    recordedEvents.clear();
    QTest::keyClick(right(), Qt::Key_Down);
    EXPECT_EQ(focusRows(), std::vector<int>{1}) << "a move on its own: at once";
    EXPECT_EQ(selections(), (Selections{{QAccessible::SelectionAdd, 1}}));
    QApplication::processEvents(); // as between two key presses

    recordedEvents.clear();
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(right(), Qt::Key_Down);
        QApplication::processEvents(); // the repeats of a held key, faster than the pacing's quiet time
    }
    EXPECT_TRUE(focusRows().empty()) << "nothing while the key repeats";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !focusRows().empty(); }, 5 * pacing.quietMs));
    EXPECT_EQ(focusRows(), std::vector<int>{21}) << "the row the repeats reached, once";
    EXPECT_EQ(selections(), (Selections{{QAccessible::SelectionRemove, 1}, {QAccessible::SelectionAdd, 21}}));
    for (const RecordedEvent& event : recordedEvents) {
        if (event.cellId != 0) {
            EXPECT_NE(QAccessible::accessibleInterface(event.cellId), nullptr) << "row " << event.row;
            EXPECT_FALSE(event.name.isEmpty()) << "row " << event.row;
        }
    }

    // Moves that end where they started announce no selection change; the focus leaving first
    // announces none.
    recordedEvents.clear();
    QTest::keyClick(right(), Qt::Key_Down);
    QTest::keyClick(right(), Qt::Key_Up);
    form->Button1->Widget()->setFocus();
    QTest::qWait(3 * pacing.quietMs);
    EXPECT_TRUE(focusRows().empty());
    EXPECT_TRUE(selections().empty());

    right()->setFocus();
    QTest::qWait(pacing.aloneMs);
    recordedEvents.clear();
    QTest::keyClick(right(), Qt::Key_Down);
    EXPECT_EQ(focusRows(), std::vector<int>{22}) << "on its own again";
}

// Back in a list after a fill or a count change, the focus lands on a row, and a screen reader
// hears it: the row that was current while the count has always held it, else row 0 (current, not
// selected). A fill deletes every row first, and a row that a count took away stays gone.
TEST_F(Accessibility, FocusBackInAListLandsOnARowAfterAFillOrACountChange)
{
    struct Case {
        const char* what;
        ListViewControl* list;
        int currentBefore;
        std::function<void()> change;
        int currentAfter;
        int selectedAfter;
    };
    const Case cases[] = {
        {"a fill of as many rows", left(), 7, [this] { populate("3000"); }, 0, -1},
        {"a fill of fewer rows", left(), 7, [this] { populate("5"); }, 0, -1},
        {"a fill of more rows", left(), 4, [this] { populate("20000"); }, 0, -1},
        {"a larger count", right(), 22, [this] { pasteInto(form->CSpinEdit1, "5000"); }, 22, 22},
        {"a count typed through smaller ones", right(), 22, [this] { typeInto(form->CSpinEdit1, "25"); }, 0, -1},
        {"a smaller count", right(), 22, [this] { typeInto(form->CSpinEdit1, "10"); }, 0, -1},
        {"a count of 3, then 30", right(), 6,
         [this] {
             pasteInto(form->CSpinEdit1, "3");
             pasteInto(form->CSpinEdit1, "30");
         },
         0, -1},
        {"a count of 0, then more", right(), 3,
         [this] {
             pasteInto(form->CSpinEdit1, "0");
             pasteInto(form->CSpinEdit1, "100");
         },
         0, -1},
        {"another row made current meanwhile", right(), 22,
         [this] {
             pasteInto(form->CSpinEdit1, "2");
             right()->setCurrentRow(1);
             pasteInto(form->CSpinEdit1, "50");
         },
         1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        populate("3000");
        pasteInto(form->CSpinEdit1, "3000");
        c.list->setFocus(Qt::TabFocusReason);
        c.list->setCurrentRow(c.currentBefore);
        c.list->setSelectedRow(c.currentBefore);
        form->Button1->Widget()->setFocus(Qt::TabFocusReason);
        c.change();
        QApplication::processEvents();
        recordedEvents.clear();
        c.list->setFocus(Qt::BacktabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(c.list->currentRow(), c.currentAfter);
        EXPECT_EQ(c.list->selectedRow(), c.selectedAfter);
        const auto focus = eventsFor(c.list, QAccessible::Focus);
        ASSERT_FALSE(focus.empty());
        EXPECT_EQ(focus.back().row, c.currentAfter) << "the row is announced";
    }
}

// F2 is heard as a line edit's focus is, with its text selected: the text is in place before the
// editor takes the focus, and no change of it is heard, before or after.
TEST_F(Accessibility, TheCaptionEditorTakesTheFocusWithItsTextInPlace)
{
    populate("100");
    left()->setFocus();
    QTest::keyClick(left(), Qt::Key_Down);
    for (const char* pass : {"the first edit makes the editor", "the next one shows it again"}) {
        SCOPED_TRACE(pass);
        recordedEvents.clear();
        QTest::keyClick(left(), Qt::Key_F2);
        QLineEdit* editor = left()->editor();
        ASSERT_NE(editor, nullptr);
        std::vector<QAccessible::Event> heard;
        for (const RecordedEvent& event : recordedEvents) {
            if (event.object == editor)
                heard.push_back(event.type);
        }
        EXPECT_EQ(std::count(heard.begin(), heard.end(), QAccessible::Focus), 1);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        // Qt 6.8 sends the events of an interface that is not valid: there, the filling is heard.
        for (QAccessible::Event change : {QAccessible::TextCaretMoved, QAccessible::TextSelectionChanged,
                                          QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextUpdated}) {
            EXPECT_EQ(std::count(heard.begin(), heard.end(), change), 0) << change;
        }
#endif
        QAccessibleInterface* field = of(editor);
        EXPECT_EQ(field->role(), QAccessible::EditableText);
        EXPECT_EQ(field->text(QAccessible::Value), "1");
        int start = -1;
        int end = -1;
        field->textInterface()->selection(0, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(0, 1)) << "all selected";
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

// A header's "click" does what a mouse click on it does: on the left list it sorts, ascending and
// descending in turn, and the sorted column's header says so; on the right one nothing happens.
TEST_F(Accessibility, AHeadersClickActionDoesWhatAMouseClickDoes)
{
    struct Case {
        const char* what;
        ListViewControl* list;
        std::vector<QString> descriptions; // of the clicked header, after each click
    };
    const Case cases[] = {
        {"stored", left(), {"sorted ascending", "sorted descending", "sorted ascending"}},
        {"owner data", right(), {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same clicks by mouse on a list filled the same way give what the action must give.
        auto texts = [&] { return rowThroughTable(c.list, 0) + rowThroughTable(c.list, 1) + rowThroughTable(c.list, 99); };
        std::vector<QStringList> byMouse;
        populate("100");
        pasteInto(form->CSpinEdit1, "100");
        for (size_t i = 0; i < c.descriptions.size(); ++i) {
            clickHeader(c.list, 0);
            byMouse.push_back(texts());
        }
        populate("100");
        pasteInto(form->CSpinEdit1, "100");
        for (int column = 0; column < 4; ++column)
            form->ListView1->Columns()->Items(column)->SetImageIndex(-1);

        QAccessibleInterface* header = headerOf(c.list, 0);
        ASSERT_NE(header, nullptr);
        const QAccessible::Id headerId = QAccessible::uniqueId(header);
        QAccessibleActionInterface* action = header->actionInterface();
        ASSERT_NE(action, nullptr);
        ASSERT_EQ(action->actionNames(), QStringList{"click"});
        EXPECT_EQ(header->text(QAccessible::Description), "");
        for (size_t i = 0; i < c.descriptions.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "click " << i + 1);
            recordedEvents.clear();
            action->doAction("click");
            QApplication::processEvents();
            EXPECT_EQ(texts(), byMouse[i]);
            EXPECT_EQ(QAccessible::accessibleInterface(headerId), header) << "a sort keeps the header cells";
            EXPECT_EQ(header->text(QAccessible::Description), c.descriptions[i]);
            EXPECT_EQ(headerOf(c.list, 1)->text(QAccessible::Description), "");
            // What a screen reader reads of a header is its name: the order goes with the caption.
            EXPECT_EQ(header->text(QAccessible::Name),
                      c.descriptions[i].isEmpty() ? QStringLiteral("test") : "test, " + c.descriptions[i]);
            EXPECT_EQ(eventsFor(c.list, QAccessible::NameChanged).empty(), c.descriptions[i].isEmpty());
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            QAccessibleAttributesInterface* attributes = header->attributesInterface();
            ASSERT_NE(attributes, nullptr);
            const auto custom = attributes->attributeValue(QAccessible::Attribute::Custom).value<QHash<QString, QString>>();
            EXPECT_EQ(custom.value("sort"), c.descriptions[i].mid(7)) << "ascending, descending or nothing";
#endif
            // The handler takes every arrow away before it shows the new one: one change or two.
            EXPECT_EQ(eventsFor(c.list, QAccessible::DescriptionChanged).empty(), c.descriptions[i].isEmpty());
        }
        action->doAction("press");
        EXPECT_EQ(texts(), byMouse.back()) << "no other action";
    }

    // Without clickable headers a click does nothing, and there is no action.
    form->ListView1->SetColumnClick(false);
    EXPECT_TRUE(headerOf(left(), 0)->actionInterface()->actionNames().isEmpty());
    EXPECT_EQ(tableOf(left())->cellAt(0, 0)->actionInterface(), nullptr) << "cells have no action";
}

// F2 is heard as the column's caption and a text field: the editor is named after its column.
TEST_F(Accessibility, TheCaptionEditorIsNamedAfterItsColumn)
{
    populate("10");
    for (const auto style : {ListViewControl::ViewStyle::Report, ListViewControl::ViewStyle::List}) {
        left()->setViewStyle(style);
        left()->setFocus();
        left()->setCurrentRow(3);
        QTest::keyClick(left(), Qt::Key_F2);
        ASSERT_NE(left()->editor(), nullptr);
        EXPECT_EQ(of(left()->editor())->text(QAccessible::Name), "test");
        EXPECT_EQ(of(left()->editor())->role(), QAccessible::EditableText);
        QTest::keyClick(left()->editor(), Qt::Key_Escape);
    }
}

// Qt's AT-SPI bridge answers a table's GetColumnHeader through the cell at row 0.
TEST_F(Accessibility, TheEmptyListStillGivesItsColumnHeaders)
{
    QAccessibleInterface* list = of(left());
    QAccessibleTableInterface* table = tableOf(left());
    ASSERT_EQ(table->rowCount(), 0);
    const QStringList captions{"test", "test2", "test3", "test4"};
    ASSERT_EQ(list->childCount(), 4);
    for (int column = 0; column < 4; ++column) {
        QAccessibleInterface* header = list->child(column);
        EXPECT_EQ(table->cellAt(0, column), header);
        ASSERT_NE(header->tableCellInterface(), nullptr);
        EXPECT_EQ(header->tableCellInterface()->columnHeaderCells(), QList<QAccessibleInterface*>{header});
        EXPECT_EQ(header->text(QAccessible::Name), captions[column]);
        EXPECT_FALSE(header->tableCellInterface()->isSelected());
    }
    EXPECT_EQ(table->cellAt(1, 0), noCellOf(left()));
    EXPECT_EQ(table->cellAt(0, 4), noCellOf(left()));
    populate("3");
    EXPECT_EQ(table->cellAt(0, 1)->role(), QAccessible::Cell) << "with rows, row 0 is a row again";
}

// The header's "click" with an editor open: a mouse click takes the focus from the editor, which
// ends the edit before the click sorts; the action does the same, so the text goes to the item it
// was typed on, not to whatever item the sort brings to the edited row.
TEST_F(Accessibility, AHeadersClickWithAnEditorOpenEndsTheEditOnItsItemFirst)
{
    populate("10");
    clickHeader(left(), 0);
    clickHeader(left(), 0); // descending: row 5 holds item 4
    ASSERT_EQ(captions(form->ListView1)[5], "4");
    left()->setFocus();
    left()->setCurrentRow(5);
    QTest::keyClick(left(), Qt::Key_F2);
    ASSERT_NE(left()->editor(), nullptr);
    QLineEdit* editor = left()->editor();
    editor->selectAll();
    QTest::keyClicks(editor, "EDITED");
    headerOf(left(), 0)->actionInterface()->doAction("click");
    QApplication::processEvents();
    EXPECT_EQ(left()->editor(), nullptr) << "the click ended the edit";
    for (int i = 0; i < 10; ++i) {
        TListItem* item = form->ListView1->Items()->Item(i);
        const std::string expected = item->SubItems()->Strings(0) == "SubItem0_4" ? "EDITED" : item->SubItems()->Strings(0).substr(9);
        EXPECT_EQ(item->Caption().str(), expected) << "row " << i;
    }
    EXPECT_EQ(headerOf(left(), 0)->text(QAccessible::Description), "sorted ascending") << "and then it sorted";
}

// A text's every method answers at once for any offset a client sends, bounded by the text: Qt's
// default textAtOffset() loops for ever at the end with a word or sentence boundary, and offsets
// near the ends of an int must not overflow. Both line edits with interfaces of their own: a spin
// edit, and the caption editor.
TEST_F(Accessibility, TextMethodsAnswerEveryOffsetWithinTheText)
{
    populate("10");
    pasteInto(form->CSpinEdit1, "-12");
    left()->setFocus();
    left()->setCurrentRow(3);
    QTest::keyClick(left(), Qt::Key_F2);
    ASSERT_NE(left()->editor(), nullptr);
    left()->editor()->setText("ab cd. Ef");
    struct Field {
        const char* what;
        QLineEdit* edit;
    };
    for (const Field& field : {Field{"spin edit", form->CSpinEdit1->Editor()}, Field{"caption editor", left()->editor()}}) {
        SCOPED_TRACE(field.what);
        QAccessibleTextInterface* text = of(field.edit)->textInterface();
        ASSERT_NE(text, nullptr);
        const QString contents = field.edit->text();
        const int length = static_cast<int>(contents.size());
        ASSERT_EQ(text->characterCount(), length);
        for (auto type : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                          QAccessible::LineBoundary, QAccessible::NoBoundary}) {
            for (int offset : {INT_MIN, -2, -1, 0, 1, length - 1, length, length + 1, INT_MAX}) {
                SCOPED_TRACE(testing::Message() << "boundary " << type << ", offset " << offset);
                for (int which = 0; which < 3; ++which) {
                    int start = -7;
                    int end = -7;
                    const QString unit = which == 0 ? text->textAtOffset(offset, type, &start, &end)
                                         : which == 1 ? text->textBeforeOffset(offset, type, &start, &end)
                                                      : text->textAfterOffset(offset, type, &start, &end);
                    if (start < 0) {
                        EXPECT_EQ(start, -1);
                        EXPECT_EQ(end, -1);
                        EXPECT_TRUE(unit.isEmpty());
                        continue;
                    }
                    EXPECT_LE(start, end);
                    EXPECT_LE(end, length);
                    EXPECT_EQ(unit, contents.mid(start, end - start));
                }
            }
        }
        int start = 0;
        int end = 0;
        // At the end a word or a sentence is the last one, as Orca asks after End.
        const QString lastWord = text->textAtOffset(length, QAccessible::WordBoundary, &start, &end);
        EXPECT_FALSE(lastWord.isEmpty());
        EXPECT_EQ(lastWord, contents.mid(start, end - start));
        EXPECT_EQ(end, length);
        const QString lastSentence = text->textAtOffset(length, QAccessible::SentenceBoundary, &start, &end);
        EXPECT_EQ(text->textAtOffset(-1, QAccessible::SentenceBoundary, &start, &end), lastSentence);
        EXPECT_EQ(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), contents);

        EXPECT_EQ(text->text(2, INT_MIN), "");
        EXPECT_EQ(text->text(INT_MIN, INT_MAX), contents);
        EXPECT_EQ(text->text(0, -1), contents) << "-1: to the end";
        EXPECT_EQ(text->text(1, 3), contents.mid(1, 2));
        struct Selection {
            int start;
            int end;
            std::pair<int, int> selected;
        };
        for (const Selection& s : {Selection{0, 10, {0, length}}, Selection{0, INT_MIN, {0, 0}}, Selection{INT_MIN, INT_MAX, {0, length}},
                                   Selection{INT_MAX, INT_MIN, {0, length}}, Selection{1, 2, {1, 2}}}) {
            SCOPED_TRACE(testing::Message() << "selection " << s.start << ".." << s.end);
            text->setSelection(0, s.start, s.end);
            int from = -1;
            int to = -1;
            text->selection(0, &from, &to);
            EXPECT_EQ(std::pair(from, to), s.selected);
        }
        text->setCursorPosition(INT_MIN);
        EXPECT_EQ(text->cursorPosition(), 0);
        text->setCursorPosition(INT_MAX);
        EXPECT_EQ(text->cursorPosition(), length);
    }
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// After "Populate!" the new time is announced with what it means, wherever the focus is.
TEST_F(Accessibility, TheNewTimeIsAnnouncedAfterPopulate)
{
    recordedEvents.clear();
    populate("100");
    const auto announcements = eventsFor(form->lblTime->Widget(), QAccessible::Announcement);
    ASSERT_EQ(announcements.size(), 1u);
    EXPECT_EQ(announcements.front().name, "Time [ticks]: " + QString::fromStdString(form->lblTime->Caption()));
}
#endif
