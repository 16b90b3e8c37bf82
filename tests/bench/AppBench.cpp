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

// Args: the item count, and whether every technique (the form's option check boxes:
// BeginUpdate/EndUpdate and list style) is on.
void BM_Populate(benchmark::State& state)
{
    TfrmMain* form = shownForm();
    const bool techniques = state.range(1) != 0;
    form->CSpinEdit1->SetText(IntToStr(static_cast<int32_t>(state.range(0))));
    setOptions(*form, std::vector<bool>(optionCheckBoxes(*form).size(), techniques));
    PaintClock paint;
    WarmUpOnce(state.range(0) * 2 + state.range(1), [&] {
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
    state.counters["ticks"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["paint_ms"] = paint.averageMs(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Populate)
    ->ArgNames({"rows", "techniques"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);

// A click on the "test" header of a freshly filled list: an ascending sort by caption text.
void BM_HeaderClickSort(benchmark::State& state)
{
    TfrmMain* form = shownForm();
    form->CSpinEdit1->SetText(IntToStr(static_cast<int32_t>(state.range(0))));
    setOptions(*form, std::vector<bool>(optionCheckBoxes(*form).size(), false));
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
BENCHMARK(BM_HeaderClickSort)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
