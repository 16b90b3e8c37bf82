// The real main form: the "Populate!" handler and a header click, as the user starts them.
#include "BenchSupport.h"

#include "Application.h"
#include "FormShape.h"
#include "ListView.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "StrToInt.h"
#include "mainUnit.h"

#include <QApplication>

#include <vector>

#include <benchmark/benchmark.h>

namespace {

// The form is made once, shown, and kept for every benchmark of this file.
TfrmMain* shownForm()
{
    static TfrmMain* form = [] {
        Application->Initialize();
        Application->CreateForm(frmMain);
        frmMain->Show();
        QApplication::processEvents();
        AtBenchmarksEnd([] {
            delete frmMain;
            frmMain = nullptr;
        });
        return frmMain;
    }();
    return form;
}

void populate(TfrmMain* form)
{
    form->Button1Click(form->Button1);
}

// The techniques of a fill as bits: one for each option check box (optionCheckBoxes: 1
// BeginUpdate/EndUpdate, 2 list style) and then AllocBy (4), set to the item count when on, 0 when off.
void setTechniques(TfrmMain& form, int64_t techniques, int rows)
{
    const size_t boxes = optionCheckBoxes(form).size();
    std::vector<bool> states(boxes);
    for (size_t box = 0; box < boxes; ++box)
        states[box] = (techniques >> box & 1) != 0;
    setOptions(form, states);
    form.CSpinEdit2->SetText(IntToStr((techniques >> boxes & 1) != 0 ? rows : 0));
}

// Args: the item count, and the techniques switched on (setTechniques). The time is the "Populate!"
// handler's, the span the window shows in ticks (counter ticks, the window's own whole
// milliseconds); the paint that follows is outside it, in paint_us.
void BM_Populate(benchmark::State& state)
{
    TfrmMain* form = shownForm();
    const int rows = static_cast<int>(state.range(0));
    form->CSpinEdit1->SetText(IntToStr(rows));
    setTechniques(*form, state.range(1), rows);
    PaintClock paint;
    // Once per item count: the combinations of techniques share the process's warm-up.
    WarmUpOnce(rows, [&] {
        populate(form);
        QApplication::processEvents();
    });
    int64_t ticks = 0;
    for (auto _ : state) {
        populate(form);
        state.PauseTiming();
        ticks += TryStrToInt(form->lblTime->Caption()).value_or(0);
        paint.runPendingPaints();
        state.ResumeTiming();
    }
    setTechniques(*form, 0, rows);
    state.counters["ticks"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["paint_us"] = paint.averageUs(state.iterations());
    state.SetItemsProcessed(state.iterations() * rows);
}

// Every combination of the three techniques at each item count.
void PopulateArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int rows : {10000, 100000, 1000000}) {
        for (int techniques = 0; techniques < 8; ++techniques)
            benchmark->Args({rows, techniques});
    }
}
BENCHMARK(BM_Populate)->ArgNames({"rows", "techniques"})->Apply(PopulateArguments)->Unit(benchmark::kMillisecond);

// A click on the "test" header of a freshly filled list, as the window handles it: an ascending sort
// by caption text and the repaint of the list.
void BM_HeaderClickSort(benchmark::State& state)
{
    TfrmMain* form = shownForm();
    form->CSpinEdit1->SetText(IntToStr(static_cast<int32_t>(state.range(0))));
    setTechniques(*form, 0, 0);
    TListColumn* column = form->ListView1->Columns()->Items(0);
    for (auto _ : state) {
        state.PauseTiming();
        populate(form);
        column->SetImageIndex(-1);
        QApplication::processEvents();
        state.ResumeTiming();
        form->ListView1->OnColumnClick(form->ListView1, column);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HeaderClickSort)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
