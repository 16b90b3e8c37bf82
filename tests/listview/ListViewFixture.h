#pragma once

// A shown, active window holding one list-view control (report style, four columns of 50 px) over
// a counting source, and a line edit to take the focus away. What the control asked the source
// for while painting is what it painted.

#include "CountingSource.h"
#include "EventLoop.h"
#include "ListViewControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

class ListViewFixture : public ::testing::Test {
protected:
    static constexpr int kColumns = 4;
    static constexpr int kColumnWidthPx = 50;

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        control = new ListViewControl(window.get());
        elsewhere = new QLineEdit(window.get());
        control->setSource(&source);
        for (int column = 0; column < kColumns; ++column)
            control->insertColumn(column, QStringLiteral("Column %1").arg(column), kColumnWidthPx);
        control->setGeometry(0, 0, 241, 273);
        elsewhere->setGeometry(0, 280, 100, 24);
        window->resize(260, 320);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        control->setFocus();
        runPendingPaints();
        source.clear();
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
    }

    // Resizes the control so that exactly `rows` whole rows fit, and half of one more shows.
    void showWholeRows(int rows)
    {
        const int wanted = rows * control->rowHeightPx() + control->rowHeightPx() / 2;
        control->resize(control->width(), control->height() + wanted - control->viewport()->height());
        control->updateScrollBars();
        ASSERT_EQ(control->viewport()->height(), wanted);
        runPendingPaints();
        source.clear();
    }

    // A point inside row `rowFromTop` of the view (report style), in the first column.
    QPoint pointInRow(int rowFromTop) const
    {
        return QPoint(10, rowFromTop * control->rowHeightPx() + control->rowHeightPx() / 2);
    }

    // Paints the whole viewport now and returns what the paint asked for.
    std::vector<int> paintAll()
    {
        runPendingPaints();
        source.clear();
        (void)control->viewport()->grab();
        return source.requests;
    }

    CountingSource source;
    std::unique_ptr<QWidget> window;
    ListViewControl* control = nullptr;
    QLineEdit* elsewhere = nullptr;
};
