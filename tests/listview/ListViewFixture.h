#pragma once

// A shown, active window holding one list-view control (report style, four columns of 50 px) over
// a counting source, and a line edit to take the focus away. What the control asked the source
// for while painting is what it painted.

#include "ListViewControl.h"
#include "ListViewSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

struct CellRequest {
    int row;
    int column;
    bool operator==(const CellRequest&) const = default;
};

inline void PrintTo(const CellRequest& r, std::ostream* os)
{
    *os << "(" << r.row << ", " << r.column << ")";
}

// Records every call; captions are "Row <n>" unless the test gives a list of them.
class CountingSource : public ListViewSource {
public:
    ListViewCell cell(int row, int column) override
    {
        requests.push_back({row, column});
        if (column > 0)
            return {QStringLiteral("Sub%1_%2").arg(column).arg(row), -1};
        return {caption(row), imageIndex};
    }
    void captionEdited(int row, const QString& text) override { edits.emplace_back(row, text); }
    int findCaption(int from, const QString& prefix) override
    {
        searches.emplace_back(from, prefix);
        if (!searchable)
            return -1; // as an owner-data source answers
        const int count = static_cast<int>(captions.size());
        for (int i = 0; i < count; ++i) {
            const int row = (from + i) % count;
            if (captions[static_cast<size_t>(row)].startsWith(prefix, Qt::CaseInsensitive))
                return row;
        }
        return -1;
    }
    void reserveRows(int count) override { reserved.push_back(count); }

    QString caption(int row) const
    {
        if (row >= 0 && row < static_cast<int>(captions.size()))
            return captions[static_cast<size_t>(row)];
        return QStringLiteral("Row %1").arg(row);
    }

    // The rows asked for column 0, in order.
    std::vector<int> captionRows() const
    {
        std::vector<int> rows;
        for (const CellRequest& r : requests) {
            if (r.column == 0)
                rows.push_back(r.row);
        }
        return rows;
    }

    // The requests a full paint of rows first .. end - 1 over `columns` columns makes: each row
    // column 0 first, then the others in order.
    static std::vector<CellRequest> rowsInOrder(int first, int end, int columns)
    {
        std::vector<CellRequest> expected;
        for (int row = first; row < end; ++row) {
            for (int column = 0; column < columns; ++column)
                expected.push_back({row, column});
        }
        return expected;
    }

    void clear()
    {
        requests.clear();
        edits.clear();
        searches.clear();
        reserved.clear();
    }

    std::vector<CellRequest> requests;
    std::vector<std::pair<int, QString>> edits;
    std::vector<std::pair<int, QString>> searches;
    std::vector<int> reserved;
    std::vector<QString> captions;
    bool searchable = false;
    int imageIndex = -1;
};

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
        flushPaints();
        source.clear();
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
    }

    // Delivers every pending repaint.
    static void flushPaints()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Resizes the control so that exactly `rows` whole rows fit, and half of one more shows.
    void showWholeRows(int rows)
    {
        const int wanted = rows * control->rowHeightPx() + control->rowHeightPx() / 2;
        control->resize(control->width(), control->height() + wanted - control->viewport()->height());
        control->updateScrollBars();
        ASSERT_EQ(control->viewport()->height(), wanted);
        flushPaints();
        source.clear();
    }

    // The rows at least partly in view from the top row, computed from the viewport alone.
    int rowsInViewCeil() const
    {
        const int heightPx = control->viewport()->height();
        return (heightPx + control->rowHeightPx() - 1) / control->rowHeightPx();
    }

    // A point inside row `rowFromTop` of the view (report style), in the first column.
    QPoint pointInRow(int rowFromTop) const
    {
        return QPoint(10, rowFromTop * control->rowHeightPx() + control->rowHeightPx() / 2);
    }

    // Paints the whole viewport now and returns what the paint asked for.
    std::vector<CellRequest> paintAll()
    {
        flushPaints();
        source.clear();
        (void)control->viewport()->grab();
        return source.requests;
    }

    CountingSource source;
    std::unique_ptr<QWidget> window;
    ListViewControl* control = nullptr;
    QLineEdit* elsewhere = nullptr;
};
