#pragma once

// A shown list view on the offscreen platform, as the form lays it out (report style, four columns of
// 50 px, 241 x 273), with a recording source between the control and the list view's own source:
// what the control asked for while painting is what it painted.

#include "EventLoop.h"
#include "ExpectedRowTexts.h"
#include "FormListView.h"
#include "ListView.h"
#include "ListViewControl.h"
#include "RecordingSource.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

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
    ~ListViewFixture() override { destroyListView(); }

    TListView* makeListView(bool ownerData)
    {
        destroyListView();
        m_listView = makeFormListView(ownerData);
        m_recorder = std::make_unique<RecordingSource>(control());
        m_listView->Widget()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_listView->Widget()));
        settle();
        return m_listView.get();
    }

    // The recorder goes first: the list view must not reach it after.
    void destroyListView()
    {
        m_recorder.reset();
        m_listView.reset();
    }

    ListViewControl* control() const { return m_listView->Control(); }
    RecordingSource& recorder() { return *m_recorder; }

    // Runs what is pending, then forgets what was asked so far. Paints can follow paints: runs
    // them until a round paints nothing.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            m_recorder->requests.clear();
            runPendingPaints();
            if (m_recorder->requests.empty())
                break;
        }
        m_recorder->requests.clear();
    }
    // Paints the rows now, as the screen would.
    void paintNow() { control()->viewport()->repaint(); }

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
