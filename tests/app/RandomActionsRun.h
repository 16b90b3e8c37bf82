#pragma once

// What every kind of the random-action run's actions shares: the shown window, the model the
// actions keep up to date, the seeded random choices and the account of what the action did.

#include "MainFormFixture.h"
#include "RandomActionsModel.h"

#include <QString>

#include <array>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>

// "Populate!" is clicked with counts up to this only; larger ones are for the owner-data list.
constexpr int kMaxFillCount = 3000;
// The in-place edit of a click on the selected row waits out the double-click interval; a short
// one keeps the run fast. QTest spaces its clicks further apart, so no click becomes a double one.
constexpr int kDoubleClickIntervalMs = 30;

QString q(const AnsiString& text);
// Types text key by key; QTest's own keyClicks takes ASCII only.
void typeText(QWidget* widget, const QString& text);

// One run's state, shared by its kinds of actions.
struct RandomActionsRun {
    explicit RandomActionsRun(ShownMainForm& shown) : window(shown) {}

    ShownMainForm& window;
    RandomActionsModel model;
    std::mt19937_64 random;
    std::ostringstream detail; // what the current action did, for the failure message
    bool cancelling = false;   // an edit is being ended with Esc: its text lands nowhere
};

// The base of each kind of actions: the run's state and random choices under short names.
class RandomActionsKind {
protected:
    explicit RandomActionsKind(RandomActionsRun& run)
        : m_run(run), form(run.window.form), m_model(run.model), m_detail(run.detail)
    {
    }

    ListViewControl* left() const { return m_run.window.left(); }
    ListViewControl* right() const { return m_run.window.right(); }
    const char* spinEditName(TCSpinEdit* spinEdit) const
    {
        return spinEdit == form->CSpinEdit1 ? "CSpinEdit1" : "CSpinEdit2";
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_run.random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_run.random); }
    template <typename T, size_t N>
    const T& pick(const std::array<T, N>& values)
    {
        return values[static_cast<size_t>(uniform(0, static_cast<int>(N) - 1))];
    }

    RandomActionsRun& m_run;
    TfrmMain* const form;
    RandomActionsModel& m_model;
    std::ostringstream& m_detail;
};
