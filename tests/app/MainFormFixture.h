#pragma once

#include "Application.h"
#include "ExpectedRowTexts.h"
#include "ImageList.h"
#include "ListView.h"
#include "ListViewControl.h"
#include "RecordingSource.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "mainUnit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

// The real main form, created as the program creates it and shown; exceptions from handlers are
// collected instead of shown.
class MainFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->OnException = [this](TObject*, const Exception& E) { errors.push_back(E.Message()); };
        Application->CreateForm(frmMain);
        form = frmMain;
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        QApplication::processEvents();
    }

    void TearDown() override
    {
        EXPECT_TRUE(errors.empty()) << errors.front();
        delete frmMain;
        frmMain = nullptr;
        Application->OnException = nullptr;
    }

    ListViewControl* left() const { return form->ListView1->Control(); }
    ListViewControl* right() const { return form->ListView2->Control(); }

    // Replaces the whole text of a spin edit by typing, as a user does after selecting it.
    static void typeInto(TCSpinEdit* spinEdit, const QString& text)
    {
        spinEdit->Editor()->setFocus();
        spinEdit->Editor()->selectAll();
        QTest::keyClicks(spinEdit->Editor(), text);
    }

    // Replaces the whole text at once, as pasting does: typing could not give a text such as "-5",
    // as the "-" alone would already be replaced by "0".
    static void pasteInto(TCSpinEdit* spinEdit, const QString& text)
    {
        spinEdit->Editor()->setFocus();
        spinEdit->Editor()->selectAll();
        spinEdit->Editor()->insert(text);
    }

    void populate(const QString& count)
    {
        pasteInto(form->CSpinEdit1, count);
        QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
    }

    void clickHeader(ListViewControl* control, int column)
    {
        QHeaderView* header = control->header();
        const QPoint center(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, center);
    }

    std::vector<int> columnImages(TListView* listView)
    {
        std::vector<int> images;
        for (int i = 0; i < listView->Columns()->Count(); ++i)
            images.push_back(listView->Columns()->Items(i)->ImageIndex());
        return images;
    }

    std::vector<std::string> captions(TListView* listView, int column = 0)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < listView->Items()->Count(); ++i) {
            TListItem* item = listView->Items()->Item(i);
            texts.push_back(column == 0 ? item->Caption() : item->SubItems()->Strings(column - 1));
        }
        return texts;
    }

    TfrmMain* form = nullptr;
    std::vector<AnsiString> errors;
};
