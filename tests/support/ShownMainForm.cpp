#include "ShownMainForm.h"

#include "Application.h"
#include "StdCtrls.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

bool ShownMainForm::show()
{
    Application->Initialize();
    Application->OnException = [this](TObject*, const Exception& E) { errors.push_back(E.Message()); };
    Application->CreateForm(frmMain);
    form = frmMain;
    form->Show();
    if (!QTest::qWaitForWindowExposed(form->Widget()))
        return false;
    form->Widget()->activateWindow();
    if (!QTest::qWaitForWindowActive(form->Widget()))
        return false;
    QApplication::processEvents();
    return true;
}

void ShownMainForm::close()
{
    if (!form)
        return;
    delete frmMain;
    frmMain = nullptr;
    form = nullptr;
    Application->OnException = nullptr;
}

void ShownMainForm::typeInto(TCSpinEdit* spinEdit, const QString& text)
{
    spinEdit->Editor()->setFocus();
    spinEdit->Editor()->selectAll();
    QTest::keyClicks(spinEdit->Editor(), text);
}

void ShownMainForm::pasteInto(TCSpinEdit* spinEdit, const QString& text)
{
    spinEdit->Editor()->setFocus();
    spinEdit->Editor()->selectAll();
    spinEdit->Editor()->insert(text);
}

void ShownMainForm::populate(const QString& count)
{
    pasteInto(form->CSpinEdit1, count);
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
}

void ShownMainForm::clickHeader(ListViewControl* control, int column)
{
    QHeaderView* header = control->header();
    const QPoint center(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, center);
}
