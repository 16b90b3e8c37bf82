#pragma once

#include "Application.h"
#include "ImageList.h"
#include "ListView.h"
#include "ListViewControl.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "mainUnit.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <vector>

// Stands between a list view's control and its source while a test watches: records every cell
// the control asks for (what it paints) and every count hint, and passes everything on.
class RecordingSource : public ListViewSource {
public:
    explicit RecordingSource(ListViewControl* control)
        : m_control(control)
        , m_inner(control->source())
    {
        control->setSource(this);
    }
    ~RecordingSource() override { m_control->setSource(m_inner); }

    ListViewCell cell(int row, int column) override
    {
        ListViewCell cell = m_inner->cell(row, column);
        cells.push_back({row, column, cell.text});
        return cell;
    }
    void captionEdited(int row, const QString& text) override { m_inner->captionEdited(row, text); }
    int findCaption(int from, const QString& prefix) override { return m_inner->findCaption(from, prefix); }
    void reserveRows(int count) override
    {
        hints.push_back(count);
        m_inner->reserveRows(count);
    }

    struct Request {
        int row;
        int column;
        QString text;
    };
    std::vector<Request> cells;
    std::vector<int> hints;

private:
    ListViewControl* m_control;
    ListViewSource* m_inner;
};

// The rows one paint of the control showed: row -> the texts of its columns in the order painted.
inline std::map<int, QStringList> paintedRows(ListViewControl* control)
{
    RecordingSource recorder(control);
    control->viewport()->repaint();
    std::map<int, QStringList> rows;
    for (const auto& request : recorder.cells)
        rows[request.row].append(request.text);
    return rows;
}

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
