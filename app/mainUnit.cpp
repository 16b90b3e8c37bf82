#include "mainUnit.h"

#include "ColumnSort.h"
#include "ImageList.h"
#include "ListView.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "TestRow.h"
#include "Ticks.h"

#include <QtGlobal>

#include <exception>

// The form description is a resource of this static library; nothing else would keep it linked in.
static void initFormResource()
{
    Q_INIT_RESOURCE(app);
}

TfrmMain* frmMain = nullptr;

template <>
const TFormClass& FormClassOf<TfrmMain>()
{
    initFormResource();
    static const TFormClass formClass = TFormClassOf<TfrmMain>("TfrmMain", ReadFormResource(":/app/mainUnit.form"))
        .Field("ListView1", &TfrmMain::ListView1)
        .Field("ListView2", &TfrmMain::ListView2)
        .Field("Button1", &TfrmMain::Button1)
        .Field("CSpinEdit1", &TfrmMain::CSpinEdit1)
        .Field("Label1", &TfrmMain::Label1)
        .Field("Label2", &TfrmMain::Label2)
        .Field("chbBeginUpdate", &TfrmMain::chbBeginUpdate)
        .Field("chbStyle", &TfrmMain::chbStyle)
        .Field("Label3", &TfrmMain::Label3)
        .Field("CSpinEdit2", &TfrmMain::CSpinEdit2)
        .Field("Label4", &TfrmMain::Label4)
        .Field("lblTime", &TfrmMain::lblTime)
        .Field("imglistForListView", &TfrmMain::imglistForListView)
        .Method("Button1Click", &TfrmMain::Button1Click)
        .Method("CSpinEdit1Change", &TfrmMain::CSpinEdit1Change)
        .Method("ListView2Data", &TfrmMain::ListView2Data)
        .Method("CSpinEdit2Change", &TfrmMain::CSpinEdit2Change)
        .Method("ListViewColumnClick", &TfrmMain::ListViewColumnClick)
        .Method("FormShow", &TfrmMain::FormShow);
    return formClass;
}

namespace {

// The tuning techniques a fill switches, each beside its switch-off, in the order the fill switches
// them: its check box, what it does before the fill and what undoes it after. The third technique,
// AllocBy, is no switch of the fill: CSpinEdit2Change hands it to the list, and a fill neither
// reads it nor passes it again.
struct FillTechnique {
    TCheckBox* TfrmMain::*checkBox;
    void (*on)(TListView& list);
    void (*off)(TListView& list);
};

constexpr FillTechnique kFillTechniques[] = {
    {&TfrmMain::chbBeginUpdate, [](TListView& list) { list.Items()->BeginUpdate(); },
     [](TListView& list) { list.Items()->EndUpdate(); }},
    {&TfrmMain::chbStyle, [](TListView& list) { list.SetViewStyle(vsList); },
     [](TListView& list) { list.SetViewStyle(vsReport); }},
};

// Switches each checked technique on (or off), reading its check box now.
void switchTechniques(TfrmMain& form, void (*FillTechnique::*side)(TListView&))
{
    for (const FillTechnique& technique : kFillTechniques) {
        if ((form.*technique.checkBox)->Checked())
            (technique.*side)(*form.ListView1);
    }
}

} // namespace

// Fills the stored list with as many test rows as the item count holds and shows the elapsed ticks.
// The span covers the techniques' switches, the deletion of the old rows and the fill.
void TfrmMain::Button1Click(TObject* /*Sender*/)
{
    const uint32_t startTicks = GetTickCount();
    switchTechniques(*this, &FillTechnique::on);
    // A fill that fails midway (memory running out at a huge count) keeps the rows made so far but
    // must not leave the list unpainted or in list style; the error box then tells why.
    std::exception_ptr failure;
    try {
        TListItems* const items = ListView1->Items();
        items->Clear();
        // The count is read anew before every row: its cost counts in what the bench measures.
        for (int32_t i = 0; i < CSpinEdit1->Value(); ++i)
            PutTestRow(*items->Add(), i);
    } catch (...) {
        failure = std::current_exception();
    }
    switchTechniques(*this, &FillTechnique::off);
    if (failure)
        std::rethrow_exception(failure);
    lblTime->SetCaption(IntToStr(TicksBetween(startTicks, GetTickCount())));
}

// The owner-data list's count follows the item count at every change.
void TfrmMain::CSpinEdit1Change(TObject* /*Sender*/)
{
    const int count = CSpinEdit1->Value();
    ListView2->Items()->SetCount(count);
    ListView2->Repaint();
}

// Builds the row the owner-data list asks for, every time it asks.
void TfrmMain::ListView2Data(TObject* /*Sender*/, TListItem* Item)
{
    PutTestRow(*Item, Item->Index());
}

void TfrmMain::CSpinEdit2Change(TObject* /*Sender*/)
{
    ListView1->SetAllocBy(CSpinEdit2->Value());
}

// Sorts the clicked list by the clicked column. The header arrows are the sort state: a column
// showing the up arrow sorts descending next, any other ascending. Which image is which arrow the
// form description says, as the list view's SortAscendingImage and SortDescendingImage.
void TfrmMain::ListViewColumnClick(TObject* Sender, TListColumn* Column)
{
    auto* listView = dynamic_cast<TListView*>(Sender);
    if (!listView || !Column)
        return;
    const int upArrow = listView->SortAscendingImage();
    const bool ascending = Column->ImageIndex() != upArrow;
    TColumnSortInfo sortInfo{Column->Index(), ascending, Column->Tag()};
    listView->CustomSort(CompareByColumn, reinterpret_cast<intptr_t>(&sortInfo));
    for (int i = 0; i < listView->Columns()->Count(); ++i)
        listView->Columns()->Items(i)->SetImageIndex(-1);
    Column->SetImageIndex(ascending ? upArrow : listView->SortDescendingImage());
    listView->Repaint();
}

void TfrmMain::FormShow(TObject* /*Sender*/)
{
    CSpinEdit1Change(nullptr);
}
