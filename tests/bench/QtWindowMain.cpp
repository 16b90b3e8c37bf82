// The least a Qt Widgets program shows in place of lvbench's window: the same title and client
// size, one tree widget where the stored list is and one button where "Populate!" is. The start-up
// benchmarks start it as the peer of the real program.
#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("frmMain");
    window.setFixedSize(517, 409);
    QTreeWidget tree(&window);
    tree.setGeometry(8, 8, 241, 273);
    tree.setHeaderLabels({"test", "test2", "test3", "test4"});
    QPushButton button("Populate!", &window);
    button.setGeometry(8, 352, 75, 25);
    window.show();
    return app.exec();
}
