#pragma once

#include "FormLoader.h"
#include "Forms.h"

class TButton;
class TCheckBox;
class TCSpinEdit;
class TImageList;
class TLabel;
class TListColumn;
class TListItem;
class TListView;

// The test bench's window: a stored list filled by "Populate!" and timed, an owner-data list whose
// count follows the item-count spin edit, and header clicks that sort the stored list.
class TfrmMain : public TForm {
public:
    using TForm::TForm;

    TListView* ListView1 = nullptr;
    TListView* ListView2 = nullptr;
    TButton* Button1 = nullptr;
    TCSpinEdit* CSpinEdit1 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TCheckBox* chbBeginUpdate = nullptr;
    TCheckBox* chbStyle = nullptr;
    TLabel* Label3 = nullptr;
    TCSpinEdit* CSpinEdit2 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* lblTime = nullptr;
    TImageList* imglistForListView = nullptr;

    void Button1Click(TObject* Sender);
    void CSpinEdit1Change(TObject* Sender);
    void ListView2Data(TObject* Sender, TListItem* Item);
    void CSpinEdit2Change(TObject* Sender);
    void ListViewColumnClick(TObject* Sender, TListColumn* Column);
    void FormShow(TObject* Sender);
};

template <>
const TFormClass& FormClassOf<TfrmMain>();

extern TfrmMain* frmMain;
