// Qt Quick's TableView as a peer of our owner-data list: a TableView over the table model that
// builds each cell on request (TestRowTableModel), four 50 px columns under a row of headings, in a
// 241 x 273 window drawn by Qt Quick's software renderer on Qt's offscreen platform. Each step waits
// for the frame it caused. Command line and output: peer_kit.h (paint and ownerdata).
#include "peer_kit.h"

#include "TestRowTableModel.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>

#include <algorithm>
#include <memory>

namespace {

constexpr int rowHeight = 17;

const char* const qml = R"(
import QtQuick
Item {
    Row {
        id: headings
        Repeater {
            model: ["test", "test2", "test3", "test4"]
            Text { width: 50; height: %1; text: modelData; elide: Text.ElideRight }
        }
    }
    TableView {
        objectName: "table"
        anchors { top: headings.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: rowModel
        columnWidthProvider: function (column) { return 50 }
        rowHeightProvider: function (row) { return %1 }
        delegate: Text { text: display; elide: Text.ElideRight }
    }
}
)";

// The model notes each row a delegate asked for: what the view showed.
class WatchedModel : public TestRowTableModel {
public:
    using TestRowTableModel::TestRowTableModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return TestRowTableModel::data(index, role);
        peer_seen_row(index.row());
        // Shifted, row n shows the texts of row n + 1 (the last row its own).
        const int row = std::min(index.row() + m_shift, rowCount() - 1);
        return TestRowTableModel::data(createIndex(row, index.column()), role);
    }
    // Every cell's text changes, as after an edit of all rows: a delegate given the text it already
    // shows draws nothing new, so each change alternates between the rows' own texts and the next
    // row's, of the same lengths but for one row in ten.
    void changeAll()
    {
        m_shift = 1 - m_shift;
        emit dataChanged(index(0, 0), index(rowCount() - 1, 3));
    }

private:
    int m_shift = 0;
};

std::unique_ptr<WatchedModel> model;
std::unique_ptr<QQuickView> view;
QQuickItem* table;

// When the window's next frame starts: the platform's update request reaching it, which Qt's
// offscreen platform sends on a timer.
class FrameStart : public QObject {
public:
    double ms = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && ms == 0)
            ms = peer_now_ms();
        return false;
    }
};

// Runs the event loop until the window has rendered a frame after the change just made. The wait
// for the update request is idle time.
void waitForFrame()
{
    FrameStart start;
    view->installEventFilter(&start);
    QEventLoop loop;
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    const double requested = peer_now_ms();
    view->update();
    loop.exec();
    view->removeEventFilter(&start);
    if (start.ms > requested)
        peer_idle_ms += start.ms - requested;
}

void show()
{
    model = std::make_unique<WatchedModel>(0);
    view = std::make_unique<QQuickView>();
    view->setTitle("lvbench Qt Quick TableView");
    view->rootContext()->setContextProperty("rowModel", model.get());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setWidth(241);
    view->setHeight(273);
    auto* component = new QQmlComponent(view->engine(), view.get());
    component->setData(QString::fromUtf8(qml).arg(rowHeight).toUtf8(), QUrl());
    QObject* root = component->create(view->rootContext());
    if (!root)
        qFatal("%s", qPrintable(component->errorString()));
    view->setContent(QUrl(), component, root);
    table = root->findChild<QQuickItem*>("table");
    view->show();
    waitForFrame();
}

void setCount(int count)
{
    if (!view)
        show();
    model->setRowCount(count);
    waitForFrame();
}

// As a scroll bar dragged to the end: the view's content moved to its last page.
void scrollToEnd()
{
    table->setProperty("contentY", table->property("contentHeight").toReal() - table->height());
    waitForFrame();
}

void scrollToTop()
{
    table->setProperty("contentY", 0);
    waitForFrame();
}

void repaint()
{
    model->changeAll();
    waitForFrame();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    const PeerSteps steps = {nullptr, nullptr, nullptr, setCount, scrollToEnd, scrollToTop, repaint};
    const int code = peer_main(&steps, argc, argv);
    view.reset();
    return code;
}
