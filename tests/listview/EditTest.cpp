// In-place editing of a row's caption.

#include "ListViewFixture.h"

#include <QSignalSpy>

#include <string>

namespace {

using Edits = std::vector<std::pair<int, QString>>;

// Longer than any wait for a second click.
int pastDoubleClickMs()
{
    return QApplication::doubleClickInterval() + 150;
}

} // namespace

class ListViewEditTest : public ListViewFixture {
protected:
    void SetUp() override
    {
        ListViewFixture::SetUp();
        control->setItemCount(10);
        control->setCurrentRow(3);
        control->setSelectedRow(3);
    }
};

TEST_F(ListViewEditTest, F2OpensTheEditorOverTheCaptionAndEnterCommitsOnce)
{
    QSignalSpy started(control, &ListViewControl::editingStarted);
    QSignalSpy ended(control, &ListViewControl::editingEnded);
    QTest::keyClick(control, Qt::Key_F2);
    ASSERT_TRUE(control->isEditing());
    EXPECT_EQ(control->editedRow(), 3);
    QLineEdit* editor = control->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Row 3"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Row 3")) << "all selected";
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_TRUE(control->cellRect(3, 0).contains(editor->geometry().center()));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0][0].toInt(), 3);

    QTest::keyClicks(editor, QStringLiteral("new"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(source.edits, (Edits{{3, "new"}}));
    EXPECT_FALSE(control->isEditing());
    EXPECT_EQ(control->editor(), nullptr);
    EXPECT_TRUE(control->hasFocus()) << "the focus comes back";
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 3);
    runPendingPaints();
    EXPECT_EQ(source.edits.size(), 1u) << "the editor's focus-out commits no second time";
}

TEST_F(ListViewEditTest, EscapeCancels)
{
    QSignalSpy ended(control, &ListViewControl::editingEnded);
    QTest::keyClick(control, Qt::Key_F2);
    ASSERT_TRUE(control->isEditing());
    QTest::keyClicks(control->editor(), QStringLiteral("dropped"));
    QTest::keyClick(control->editor(), Qt::Key_Escape);
    EXPECT_FALSE(control->isEditing());
    EXPECT_TRUE(source.edits.empty());
    EXPECT_EQ(ended.size(), 1);
    EXPECT_TRUE(control->hasFocus());
}

TEST_F(ListViewEditTest, LeavingTheEditorCommits)
{
    QTest::keyClick(control, Qt::Key_F2);
    ASSERT_TRUE(control->isEditing());
    QTest::keyClicks(control->editor(), QStringLiteral("kept"));
    elsewhere->setFocus();
    EXPECT_FALSE(control->isEditing());
    EXPECT_EQ(source.edits, (Edits{{3, "kept"}}));
    EXPECT_TRUE(elsewhere->hasFocus()) << "the focus stays where it went";
}

TEST_F(ListViewEditTest, ClickOnTheSelectedRowOfTheFocusedControlEdits)
{
    elsewhere->setFocus();
    QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, pointInRow(3));
    QTest::qWait(pastDoubleClickMs());
    EXPECT_FALSE(control->isEditing()) << "the click that focuses only focuses";

    QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, pointInRow(5));
    QTest::qWait(pastDoubleClickMs());
    EXPECT_FALSE(control->isEditing()) << "the click that selects only selects";

    QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, pointInRow(5));
    EXPECT_FALSE(control->isEditing()) << "not before the double-click interval";
    EXPECT_TRUE(QTest::qWaitFor([&] { return control->isEditing(); }, 2 * pastDoubleClickMs()));
    EXPECT_EQ(control->editedRow(), 5);
}

TEST_F(ListViewEditTest, DoubleClickDoesNotEdit)
{
    // QTest::mouseDClick sends the double-click event alone; the window system sends it with the
    // presses and releases around it, with or without a second press.
    const QPoint pos = pointInRow(3);
    QWidget* viewport = control->viewport();
    struct Case {
        std::string name;
        bool secondPress;
    };
    for (const Case& c : std::vector<Case>{{"press, release, press, double-click, release", true},
                                           {"press, release, double-click, release", false}}) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
        if (c.secondPress)
            QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
        QTest::qWait(pastDoubleClickMs());
        EXPECT_FALSE(control->isEditing());
        EXPECT_EQ(control->selectedRow(), 3);
    }
}

TEST_F(ListViewEditTest, ReadOnlyOpensNoEditor)
{
    control->setReadOnly(true);
    QTest::keyClick(control, Qt::Key_F2);
    EXPECT_FALSE(control->isEditing());
    control->editRow(3);
    EXPECT_FALSE(control->isEditing());
    QTest::mouseClick(control->viewport(), Qt::LeftButton, {}, pointInRow(3));
    QTest::qWait(pastDoubleClickMs());
    EXPECT_FALSE(control->isEditing());

    control->setReadOnly(false);
    QTest::keyClick(control, Qt::Key_F2);
    ASSERT_TRUE(control->isEditing());
    control->setReadOnly(true);
    EXPECT_FALSE(control->isEditing()) << "switching it on cancels";
    EXPECT_TRUE(source.edits.empty());
}

TEST_F(ListViewEditTest, RemovingTheEditedRowCancels)
{
    QSignalSpy ended(control, &ListViewControl::editingEnded);
    control->setCurrentRow(8);
    QTest::keyClick(control, Qt::Key_F2);
    ASSERT_EQ(control->editedRow(), 8);
    control->setItemCount(5, ListViewControl::CountRepaint::ChangedRows);
    EXPECT_FALSE(control->isEditing());
    EXPECT_TRUE(source.edits.empty());
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(ListViewEditTest, ScrollingKeepsTheEditorOnItsRow)
{
    control->setItemCount(100);
    control->setCurrentRow(2);
    QTest::keyClick(control, Qt::Key_F2);
    ASSERT_EQ(control->editedRow(), 2);
    QLineEdit* editor = control->editor();
    const int startY = editor->geometry().y();
    QScrollBar* vbar = control->verticalScrollBar();

    vbar->setValue(1);
    EXPECT_EQ(editor->geometry().y(), startY - control->rowHeightPx());
    vbar->setValue(50);
    EXPECT_FALSE(editor->geometry().intersects(control->viewport()->rect())) << "parked out of view";
    EXPECT_TRUE(control->isEditing());
    EXPECT_TRUE(editor->hasFocus());
    vbar->setValue(0);
    EXPECT_EQ(editor->geometry().y(), startY);

    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(source.edits, (Edits{{2, "Row 2"}}));
}
