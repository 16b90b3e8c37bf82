#pragma once

// A shown list view on the offscreen platform, as the form lays it out (report style, four columns of
// 50 px, 241 x 273), with a recording source between the control and the list view's own source:
// what the control asked for while painting is what it painted.

#include "ListView.h"
#include "ListViewControl.h"
#include "ListViewSource.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RequestedCell {
    int row;
    int column;
    QString text;
    int imageIndex;
};

// Forwards to the list view's source and records every call.
class RecordingSource : public ListViewSource {
public:
    explicit RecordingSource(ListViewSource* inner) : m_inner(inner) {}

    ListViewCell cell(int row, int column) override
    {
        ListViewCell answer = m_inner->cell(row, column);
        cells.push_back({row, column, answer.text, answer.imageIndex});
        return answer;
    }
    void captionEdited(int row, const QString& text) override { m_inner->captionEdited(row, text); }
    int findCaption(int from, const QString& prefix) override { return m_inner->findCaption(from, prefix); }
    void reserveRows(int count) override
    {
        reserved.push_back(count);
        m_inner->reserveRows(count);
    }

    ListViewSource* inner() const { return m_inner; }

    // The rows asked for, each with its four column texts as last answered.
    std::map<int, std::array<QString, 4>> rows() const
    {
        std::map<int, std::array<QString, 4>> result;
        for (const auto& c : cells) {
            if (c.column >= 0 && c.column < 4)
                result[c.row][static_cast<size_t>(c.column)] = c.text;
        }
        return result;
    }

    std::vector<RequestedCell> cells;
    std::vector<int> reserved;

private:
    ListViewSource* m_inner;
};

// Collects what event handlers threw, instead of the application's error box.
class RecordedEventExceptions {
public:
    RecordedEventExceptions()
    {
        SetEventExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                messages.push_back(e.what());
            } catch (...) {
                messages.push_back("?");
            }
        });
    }
    ~RecordedEventExceptions() { SetEventExceptionHandler({}); }

    std::vector<std::string> messages;
};

class ListViewFixture : public ::testing::Test {
protected:
    ~ListViewFixture() override
    {
        // The recorder goes with the fixture; the list view must not reach it after.
        if (m_listView && m_recorder)
            control()->setSource(m_recorder->inner());
        m_listView.reset();
    }

    TListView* makeListView(bool ownerData)
    {
        m_listView = std::make_unique<TListView>(nullptr);
        TListView* lv = m_listView.get();
        lv->SetBounds(0, 0, 241, 273);
        lv->SetOwnerData(ownerData);
        lv->SetViewStyle(vsReport);
        for (const char* caption : {"test", "test2", "test3", "test4"}) {
            TListColumn* column = lv->Columns()->Add();
            column->SetCaption(caption);
            column->SetWidth(50);
        }
        m_recorder = std::make_unique<RecordingSource>(control()->source());
        control()->setSource(m_recorder.get());
        lv->Widget()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(lv->Widget()));
        settle();
        return lv;
    }

    ListViewControl* control() const { return m_listView->Control(); }
    RecordingSource& recorder() { return *m_recorder; }

    // Runs what is pending, then forgets what was asked so far. A pass may post more (the scroll
    // bars follow the count a pass later, and showing one resizes the viewport): run passes until
    // one paints nothing.
    void settle()
    {
        for (int pass = 0; pass < 20; ++pass) {
            m_recorder->cells.clear();
            QCoreApplication::processEvents();
            if (pass >= 2 && m_recorder->cells.empty())
                break;
        }
        m_recorder->cells.clear();
    }
    // Paints the rows now, as the screen would.
    void paintNow() { control()->viewport()->repaint(); }
    // Lets the control paint what it marked for repainting.
    void runPendingPaints() { QCoreApplication::processEvents(); }

    std::vector<int> visibleRowNumbers() const
    {
        std::vector<int> rows;
        const auto [first, last] = control()->visibleRows();
        for (int row = first; row < last; ++row)
            rows.push_back(row);
        return rows;
    }

    std::unique_ptr<TListView> m_listView;
    std::unique_ptr<RecordingSource> m_recorder;
};

inline std::array<QString, 4> testRowTexts(int n)
{
    const QString number = QString::number(n);
    return {number, "SubItem0_" + number, "SubItem1_" + number, "SubItem2_" + number};
}
