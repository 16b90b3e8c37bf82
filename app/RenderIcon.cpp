// Build-time tool: writes the program's icon, as the window shows it, at each size a desktop's icon
// theme asks for, as FOLDER/SIZExSIZE/apps/lvbench.png. Run on Qt's offscreen platform; needs no
// display.
#include "AppIcon.h"
#include "Exception.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

constexpr int kDrawnSizePx = 32;
constexpr int kThemeSizesPx[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The icon is drawn pixel by pixel at 32 x 32. Whole multiples of that are enlarged pixel for
// pixel, so that the drawing stays sharp; other sizes are made smoothly from the next whole
// multiple above them.
QImage iconAt(const QImage& drawn, int sizePx)
{
    const int factor = (sizePx + kDrawnSizePx - 1) / kDrawnSizePx;
    const QImage enlarged = drawn.scaled(kDrawnSizePx * factor, kDrawnSizePx * factor, Qt::IgnoreAspectRatio,
                                         Qt::FastTransformation);
    if (enlarged.width() == sizePx)
        return enlarged;
    return enlarged.scaled(sizePx, sizePx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Qt reads no options from our command line: it gets the program's name only.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    try {
        const QImage drawn = LoadIcon("MAINICON").pixmap(QSize(kDrawnSizePx, kDrawnSizePx)).toImage();
        if (drawn.size() != QSize(kDrawnSizePx, kDrawnSizePx)) {
            std::fprintf(stderr, "%s: the icon is not %d x %d pixels\n", argv[0], kDrawnSizePx, kDrawnSizePx);
            return 1;
        }
        for (const int sizePx : kThemeSizesPx) {
            const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(sizePx);
            const QString file = apps + QStringLiteral("/lvbench.png");
            if (!QDir().mkpath(apps) || !iconAt(drawn, sizePx).save(file, "PNG")) {
                std::fprintf(stderr, "%s: could not write %s\n", argv[0], qPrintable(file));
                return 1;
            }
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.Message().c_str());
        return 1;
    }
    return 0;
}
