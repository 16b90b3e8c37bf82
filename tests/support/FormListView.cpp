#include "FormListView.h"

#include "EventLoop.h"
#include "ListView.h"

#include <QWidget>

std::unique_ptr<TListView> makeFormListView(bool ownerData)
{
    auto lv = std::make_unique<TListView>(nullptr);
    lv->SetBounds(0, 0, 241, 273);
    lv->SetOwnerData(ownerData);
    lv->SetViewStyle(vsReport);
    for (const char* caption : {"test", "test2", "test3", "test4"}) {
        TListColumn* column = lv->Columns()->Add();
        column->SetCaption(caption);
        column->SetWidth(50);
    }
    return lv;
}

std::unique_ptr<TListView> makeShownFormListView(bool ownerData)
{
    std::unique_ptr<TListView> lv = makeFormListView(ownerData);
    lv->Widget()->show();
    runPendingPaints();
    return lv;
}
