#include "AppIcon.h"

#include "Exception.h"

#include <QPixmap>

#include <cstdlib>

namespace {

// Indices into the classic 16-colour palette.
enum PaletteIndex : uint8_t {
    Black, Maroon, Green, Olive, Navy, Purple, Teal, Silver,
    Gray, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White,
};

class IconCanvas {
public:
    static constexpr int SizePx = 32;

    IconCanvas()
        : m_image(SizePx, SizePx, QImage::Format_Indexed8)
        , m_mask(SizePx, SizePx, QImage::Format_Mono)
    {
        m_image.setColorTable({
            qRgb(0, 0, 0), qRgb(128, 0, 0), qRgb(0, 128, 0), qRgb(128, 128, 0),
            qRgb(0, 0, 128), qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(255, 255, 0),
            qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
        });
        m_image.fill(Black);
        m_mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        m_mask.fill(0);
    }

    // Drawing a pixel also makes it opaque.
    void pixel(int x, int y, uint8_t index)
    {
        if (x >= 0 && y >= 0 && x < SizePx && y < SizePx) {
            m_image.setPixel(x, y, index);
            m_mask.setPixel(x, y, 1);
        }
    }

    void fill(int left, int top, int right, int bottom, uint8_t index)
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                pixel(x, y, index);
    }

    void frame(int left, int top, int right, int bottom, uint8_t index)
    {
        for (int x = left; x <= right; ++x)
            pixel(x, top, index), pixel(x, bottom, index);
        for (int y = top; y <= bottom; ++y)
            pixel(left, y, index), pixel(right, y, index);
    }

    // Bresenham's line.
    void line(int x0, int y0, int x1, int y1, uint8_t index)
    {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int error = dx + dy;
        for (;;) {
            pixel(x0, y0, index);
            if (x0 == x1 && y0 == y1)
                return;
            const int twice = 2 * error;
            if (twice >= dy)
                error += dy, x0 += sx;
            if (twice <= dx)
                error += dx, y0 += sy;
        }
    }

    // A filled disc with a one-pixel rim, by distance from the centre.
    void disc(int cx, int cy, int radius, uint8_t fillIndex, uint8_t rimIndex)
    {
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d2 <= radius * radius)
                    pixel(x, y, d2 > (radius - 1) * (radius - 1) ? rimIndex : fillIndex);
            }
        }
    }

    QImage image() const { return m_image; }
    QImage mask() const { return m_mask; }

private:
    QImage m_image;
    QImage m_mask;
};

IconCanvas drawMainIcon()
{
    IconCanvas c;
    // The list: a white sheet with a grey header and a navy selected row.
    c.fill(2, 3, 25, 26, White);
    c.frame(2, 3, 25, 26, Gray);
    c.fill(3, 4, 24, 7, Silver);
    c.line(3, 8, 24, 8, Gray);
    c.line(10, 4, 10, 7, Gray);
    c.line(17, 4, 17, 7, Gray);
    for (int row = 0; row < 5; ++row) {
        const int y = 11 + row * 3;
        if (row == 1) {
            c.fill(3, y - 1, 24, y + 1, Navy);
            c.line(5, y, 8, y, White), c.line(12, y, 15, y, White), c.line(19, y, 22, y, White);
        } else {
            c.line(5, y, 8, y, Teal), c.line(12, y, 15, y, Black), c.line(19, y, 22, y, Black);
        }
    }
    // The clock: a yellow face with a maroon rim, four hour marks and two hands.
    c.disc(23, 23, 8, Yellow, Maroon);
    c.pixel(23, 16, Black), c.pixel(30, 23, Black), c.pixel(23, 30, Black), c.pixel(16, 23, Black);
    c.line(23, 23, 23, 18, Black);
    c.line(23, 23, 27, 21, Red);
    c.pixel(23, 23, Black);
    return c;
}

const IconCanvas& mainIcon()
{
    static const IconCanvas canvas = drawMainIcon();
    return canvas;
}

} // namespace

QImage MainIconImage() { return mainIcon().image(); }
QImage MainIconMask() { return mainIcon().mask(); }

QIcon LoadIcon(const AnsiString& resourceName)
{
    if (resourceName != "MAINICON")
        throw EInvalidOperation("Resource " + resourceName + " not found");
    // The colour image where the mask is set, transparent elsewhere.
    QImage argb = MainIconImage().convertToFormat(QImage::Format_ARGB32);
    const QImage mask = MainIconMask();
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (mask.pixelIndex(x, y) == 0)
                argb.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return QIcon(QPixmap::fromImage(argb));
}
