#pragma once

#include "Application.h"
#include "ExpectedRowTexts.h"
#include "FormShape.h"
#include "ImageList.h"
#include "ListView.h"
#include "ListViewControl.h"
#include "RecordingSource.h"
#include "ShownMainForm.h"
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
// collected instead of shown, and a test ends with none left unexpected.
class MainFormTest : public testing::Test, public ShownMainForm {
public:
    // The image each header of the list shows, left to right.
    static std::vector<int> columnImages(TListView* listView)
    {
        std::vector<int> images;
        for (int i = 0; i < listView->Columns()->Count(); ++i)
            images.push_back(listView->Columns()->Items(i)->ImageIndex());
        return images;
    }

protected:
    void SetUp() override { ASSERT_TRUE(show()); }

    void TearDown() override
    {
        EXPECT_TRUE(errors.empty()) << errors.front();
        close();
    }


    std::vector<std::string> captions(TListView* listView, int column = 0)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < listView->Items()->Count(); ++i) {
            TListItem* item = listView->Items()->Item(i);
            texts.push_back(column == 0 ? item->Caption().str() : item->SubItems()->Strings(column - 1));
        }
        return texts;
    }
};
