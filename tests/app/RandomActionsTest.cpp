// A long seeded run of random user actions on the whole window, with what a user can see checked
// after every one of them against a small model of the window.
//
// LVBENCH_RANDOM_SEED repeats a run; LVBENCH_RANDOM_ACTIONS sets its length; LVBENCH_RANDOM_VERBOSE=1
// prints every action. A failure names the seed, the action's number and the last actions in detail.
//
// Here are the run and the table of actions. The actions are grouped by what they work on: the
// fills and their options (RandomActionsOptions), the spin edits (RandomActionsSpinEdits), the
// lists (RandomActionsList) and the window (RandomActionsWindow), all sharing one
// RandomActionsRun. The model of what the window should show is RandomActionsModel, which the
// actions keep up to date, and the checks against it are RandomActionsChecks.

#include "RandomActionsChecks.h"
#include "RandomActionsList.h"
#include "RandomActionsOptions.h"
#include "RandomActionsRun.h"
#include "RandomActionsSpinEdits.h"
#include "RandomActionsWindow.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kDefaultSeed = 20240611;
constexpr int kDefaultActions = 3000;

uint64_t environmentNumber(const char* name, uint64_t fallback)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    return std::strtoull(text, nullptr, 0);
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
        m_run = std::make_unique<RandomActionsRun>(*this);
        m_options = std::make_unique<RandomOptionActions>(*m_run);
        m_spinEdits = std::make_unique<RandomSpinEditActions>(*m_run);
        m_list = std::make_unique<RandomListActions>(*m_run);
        m_window = std::make_unique<RandomWindowActions>(*m_run, *m_options);
        // The edits the test makes in the left list, followed to the item they began on: the item
        // gets the editor's text when the edit ends, unless it ended with Esc.
        RandomActionsModel& model = m_run->model;
        QObject::connect(left(), &ListViewControl::editingStarted, left(), [this, &model](int row) {
            TListItems* items = form->ListView1->Items();
            model.leftEdit = {};
            if (row >= 0 && row < items->Count()) {
                model.leftEdit.generatedRow = generatedRowOfSubItems(*items->Item(row));
                model.leftEdit.text = model.expectedCaption(model.leftEdit.generatedRow);
            }
            model.leftEdit.open = true;
        });
        QObject::connect(left(), &ListViewControl::editingEnded, left(), [this, &model](int) {
            if (!m_run->cancelling && model.leftEdit.generatedRow >= 0)
                model.editedCaptions[model.leftEdit.generatedRow] = model.leftEdit.text;
            model.leftEdit = {};
        });
    }

    void TearDown() override
    {
        MainFormTest::TearDown();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_savedDoubleClickMs);
    }

    struct ActionKind {
        const char* name;
        double weight;
        std::function<void()> run;
    };

    // The kinds of action, each with how often it comes relative to the others.
    std::vector<ActionKind> actionKinds()
    {
        RandomOptionActions& options = *m_options;
        RandomSpinEditActions& spinEdits = *m_spinEdits;
        RandomListActions& list = *m_list;
        RandomWindowActions& window = *m_window;
        return {
            {"Populate!", 6, [&options] { options.clickPopulate(); }},
            {"check box", 4, [&options] { options.clickCheckBox(); }},
            {"spin button", 8, [&spinEdits] { spinEdits.clickSpinButton(); }},
            {"spin arrow key", 3, [&spinEdits] { spinEdits.stepWithArrowKey(); }},
            {"type into spin edit", 12, [&spinEdits] { spinEdits.typeIntoSpinEdit(); }},
            {"paste into spin edit", 6, [&spinEdits] { spinEdits.pasteIntoSpinEdit(); }},
            {"backspace in spin edit", 3, [&spinEdits] { spinEdits.backspaceInSpinEdit(); }},
            {"huge item count", 1, [&spinEdits] { spinEdits.pasteHugeCount(); }},
            {"header click", 9, [&list] { list.clickHeader(); }},
            {"keys in a list", 14, [&list] { list.pressKeysInList(); }},
            {"type-ahead search", 5, [&list] { list.searchInList(); }},
            {"F2 edit", 6, [&list] { list.editWithF2(); }},
            {"row click", 12, [&list] { list.clickRow(); }},
            {"minimise and restore", 1, [&window] { window.minimiseAndRestore(); }},
            {"held spin button", 0.15, [&spinEdits] { spinEdits.holdSpinButton(); }},
            {"wheel in a list", 3, [&list] { list.turnWheelInList(); }},
            {"Tab", 5, [&window] { window.tabToNextControl(); }},
            {"column border drag", 2, [&list] { list.dragColumnBorder(); }},
        };
    }

    std::unique_ptr<RandomActionsRun> m_run;
    std::unique_ptr<RandomOptionActions> m_options;
    std::unique_ptr<RandomSpinEditActions> m_spinEdits;
    std::unique_ptr<RandomListActions> m_list;
    std::unique_ptr<RandomWindowActions> m_window;
    int m_savedDoubleClickMs = 0;
};

TEST_F(RandomActions, EveryActionLeavesAConsistentWindow)
{
    const uint64_t seed = environmentNumber("LVBENCH_RANDOM_SEED", kDefaultSeed);
    const int actions = static_cast<int>(environmentNumber("LVBENCH_RANDOM_ACTIONS", kDefaultActions));
    RandomActionsModel& model = m_run->model;
    std::ostringstream& detail = m_run->detail;
    m_run->random.seed(seed);
    const std::vector<ActionKind> kinds = actionKinds();
    std::vector<double> weights;
    for (const auto& kind : kinds)
        weights.push_back(kind.weight);
    std::discrete_distribution<size_t> choose(weights.begin(), weights.end());
    const bool verbose = environmentNumber("LVBENCH_RANDOM_VERBOSE", 0) != 0;
    std::deque<std::string> history; // the last actions in detail, for the failure message

    checkWindow(*this, model);
    for (int index = 0; index < actions && !HasFailure(); ++index) {
        const ActionKind& kind = kinds[choose(m_run->random)];
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", action " << index << " (" << kind.name << ")");
        detail.str("");
        kind.run();
        QApplication::processEvents();
        if (index % 16 == 0)
            model.paintCheckDue = true;
        history.push_back(std::to_string(index) + ": " + detail.str());
        if (verbose)
            std::printf("%s\n", history.back().c_str());
        if (history.size() > 12)
            history.pop_front();
        checkWindow(*this, model);
        if (HasFailure()) {
            std::string last;
            for (const auto& line : history)
                last += "\n  " + line;
            ADD_FAILURE() << "seed " << seed << " (LVBENCH_RANDOM_SEED), failed at action " << index << " ("
                          << kind.name << "); the last actions:" << last;
        }
    }
}
