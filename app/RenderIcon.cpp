// Build-time tool: writes the program's icon, as the window shows it, to the PNG file named on the
// command line, for the desktop's icon theme. Run on Qt's offscreen platform; needs no display.
#include "AppIcon.h"
#include "Exception.h"

#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    try {
        const QPixmap pixmap = LoadIcon("MAINICON").pixmap(QSize(32, 32));
        if (pixmap.size() != QSize(32, 32) || !pixmap.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
            std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[1]);
            return 1;
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.Message().c_str());
        return 1;
    }
    return 0;
}
