// The random-action run's checks after every action: what a user can see of the window, against the
// run's model of it.

#include "RandomActionsChecks.h"

#include "FillTechniques.h"
#include "MainFormFixture.h"
#include "RandomActionsModel.h"
#include "StrToInt.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <typename ExpectedText>
void checkPaintedRows(const ShownMainForm& window, ListViewControl* control, ExpectedText expectedText)
{
    const char* name = control == window.left() ? "ListView1" : "ListView2";
    const int count = control->itemCount();
    const int columns = std::max(1, control->columnCount());
    std::vector<int> painted;
    {
        RecordingSource recorder(control);
        control->viewport()->repaint();
        for (const auto& request : recorder.requests) {
            painted.push_back(request.row);
            if (request.row < 0 || request.row >= count) {
                ADD_FAILURE() << name << " paints row " << request.row << " of " << count;
                return;
            }
            for (int column = 0; column < columns; ++column) {
                const QString text = request.texts.value(column);
                if (text != expectedText(request.row, column)) {
                    ADD_FAILURE() << name << " paints \"" << text.toStdString() << "\" in row " << request.row
                                  << ", column " << column << ", not \""
                                  << expectedText(request.row, column).toStdString() << "\"";
                    return;
                }
            }
        }
    }
    const auto [first, end] = control->visibleRows();
    std::vector<int> inView;
    for (int row = first; row < std::min(end, count); ++row)
        inView.push_back(row);
    EXPECT_EQ(painted, inView) << name << ": each row in view, once";
}

// One full paint of each list: every row in view is painted once, each column showing its row's
// text.
void checkPainted(const ShownMainForm& window)
{
    checkPaintedRows(window, window.left(), [&](int row, int column) {
        TListItem* item = window.form->ListView1->Items()->Item(row);
        if (column == 0)
            return QString::fromStdString(item->Caption());
        return column - 1 < item->SubItems()->Count() ? QString::fromStdString(item->SubItems()->Strings(column - 1))
                                                      : QString();
    });
    checkPaintedRows(window, window.right(), [](int row, int column) { return expectedRowTexts(row).value(column); });
}

std::string leftRowsProblem(const ShownMainForm& window, const RandomActionsModel& model)
{
    TListItems* items = window.form->ListView1->Items();
    if (items->Count() != model.filledCount)
        return "the left list holds " + std::to_string(items->Count()) + " rows, filled with "
               + std::to_string(model.filledCount);
    std::vector<bool> seen(static_cast<size_t>(model.filledCount), false);
    for (int row = 0; row < model.filledCount; ++row) {
        TListItem* item = items->Item(row);
        const int generated = generatedRowOfSubItems(*item);
        std::ostringstream where;
        where << "row " << row << " (caption \"" << item->Caption() << "\"): ";
        if (generated < 0)
            return where.str() + "sub-items not those of a generated row";
        const std::string n = std::to_string(generated);
        if (generated >= model.filledCount || seen[static_cast<size_t>(generated)])
            return where.str() + "no row or a second copy of generated row " + n;
        seen[static_cast<size_t>(generated)] = true;
        if (item->Caption() != model.expectedCaption(generated))
            return where.str() + "expected caption \"" + model.expectedCaption(generated) + "\" (generated row " + n
                   + ")";
        if (item->ImageIndex() != -1)
            return where.str() + "image " + std::to_string(item->ImageIndex());
        if (item->Index() != row)
            return where.str() + "Index " + std::to_string(item->Index());
    }
    return "";
}

} // namespace

void checkWindow(const ShownMainForm& window, RandomActionsModel& model)
{
    EXPECT_TRUE(window.errors.empty()) << "error shown: " << window.errors.front();

    // The spin edits hold integers, and the owner-data list follows the item count.
    const std::optional<int32_t> itemCount = TryStrToInt(window.form->CSpinEdit1->Text());
    ASSERT_TRUE(itemCount.has_value()) << "CSpinEdit1 shows \"" << window.form->CSpinEdit1->Text() << "\"";
    EXPECT_EQ(window.right()->itemCount(), std::max(0, *itemCount));
    const std::optional<int32_t> allocBy = TryStrToInt(window.form->CSpinEdit2->Text());
    ASSERT_TRUE(allocBy.has_value()) << "CSpinEdit2 shows \"" << window.form->CSpinEdit2->Text() << "\"";

    // The left list holds the rows of the last fill, with the captions the test gave them.
    EXPECT_EQ(window.left()->itemCount(), model.filledCount);
    const std::string rowsProblem = leftRowsProblem(window, model);
    EXPECT_EQ(rowsProblem, "");

    const std::vector<int> leftImages = MainFormTest::columnImages(window.form->ListView1);
    const std::vector<int> rightImages = MainFormTest::columnImages(window.form->ListView2);
    EXPECT_EQ(leftImages, std::vector<int>(model.leftArrows.begin(), model.leftArrows.end()));
    EXPECT_EQ(rightImages, (std::vector<int>{-1, -1, -1, -1}));
    for (ListViewControl* control : {window.left(), window.right()}) {
        const std::vector<int>& images = control == window.left() ? leftImages : rightImages;
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(control->columnImage(column), images[static_cast<size_t>(column)])
                << "header " << column << " shows another image";
        }
        const int count = control->itemCount();
        EXPECT_TRUE(control->currentRow() >= -1 && control->currentRow() < count) << control->currentRow();
        EXPECT_TRUE(control->selectedRow() >= -1 && control->selectedRow() < count) << control->selectedRow();
        if (control->isEditing()) {
            EXPECT_TRUE(control->editedRow() >= 0 && control->editedRow() < count) << control->editedRow();
        }
    }
    EXPECT_EQ(window.left()->isEditing(), model.leftEdit.open) << "an edit began or ended unseen";

    // No fill left a technique on; the owner-data list, which no fill touches, has none on either.
    EXPECT_EQ(FillTechniquesLeftOn(*window.form->ListView1, *allocBy), "");
    EXPECT_EQ(FillTechniquesLeftOn(*window.form->ListView2, 0), "");

    if (!model.populated) {
        EXPECT_EQ(window.form->lblTime->Caption(), "");
    } else {
        const std::optional<int32_t> ticks = TryStrToInt(window.form->lblTime->Caption());
        EXPECT_TRUE(ticks && *ticks >= 0) << "time label \"" << window.form->lblTime->Caption() << "\"";
    }

    // Painting swaps the list's source, which cancels an open edit: only between edits.
    if (model.paintCheckDue && !window.left()->isEditing() && !window.right()->isEditing()) {
        model.paintCheckDue = false;
        checkPainted(window);
    }
}
