#include "PixelArtIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

class PixelArtIconEngine final : public QIconEngine {
public:
    explicit PixelArtIconEngine(const QPixmap& image) : m_image(image.toImage()) {}

    QIconEngine* clone() const override { return new PixelArtIconEngine(*this); }
    bool isNull() override { return m_image.isNull(); }
    QString key() const override { return QStringLiteral("lvbench.pixelart"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return m_image.isNull() ? QSize() : m_image.size().scaled(size, Qt::KeepAspectRatio);
    }

    // size is in device pixels here: QIcon asks for the logical size times the ratio.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize deviceSize = actualSize(size, mode, state);
        if (deviceSize.isEmpty())
            return {};
        if (deviceSize == m_renderedSize && mode == m_renderedMode)
            return m_rendered;
        QPixmap rendered = QPixmap::fromImage(renderPixelArt(m_image, deviceSize));
        if (mode == QIcon::Disabled) {
            QStyleOption option;
            option.palette = QApplication::palette();
            rendered = QApplication::style()->generatedIconPixmap(mode, rendered, &option);
        }
        m_rendered = rendered;
        m_renderedSize = deviceSize;
        m_renderedMode = mode;
        return rendered;
    }

    // QIcon::pixmap() passes the size in device pixels already, as QIconEngine's own version reads it.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap scaled = pixmap(size, mode, state);
        scaled.setDevicePixelRatio(scale);
        return scaled;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap scaled = pixmap(rect.size() * ratio, mode, state);
        if (scaled.isNull())
            return;
        scaled.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), scaled);
    }

private:
    QImage m_image;
    // The last size drawn: a header or a row draws the same size over and over.
    QPixmap m_rendered;
    QSize m_renderedSize;
    QIcon::Mode m_renderedMode = QIcon::Normal;
};

} // namespace

QIcon pixelArtIcon(const QPixmap& image)
{
    return QIcon(new PixelArtIconEngine(image));
}

QImage renderPixelArt(const QImage& image, const QSize& deviceSize)
{
    QImage out(deviceSize, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (image.isNull() || deviceSize.isEmpty())
        return out;
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    const qreal scaleX = qreal(deviceSize.width()) / source.width();
    const qreal scaleY = qreal(deviceSize.height()) / source.height();
    // One square size for every pixel: the steps between pixel centres are floor or ceil of the
    // scale, so squares of ceil(scale) leave no gaps.
    const int sideX = std::max(1, int(std::ceil(scaleX - 1e-9)));
    const int sideY = std::max(1, int(std::ceil(scaleY - 1e-9)));
    QPainter painter(&out);
    // A later pixel replaces what an overlapping square of its neighbour left.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = 0; y < source.height(); ++y) {
        const int top = int(std::lround((y + 0.5) * scaleY - sideY / 2.0));
        for (int x = 0; x < source.width(); ++x) {
            const QColor color = source.pixelColor(x, y);
            if (color.alpha() == 0)
                continue;
            const int left = int(std::lround((x + 0.5) * scaleX - sideX / 2.0));
            painter.fillRect(QRect(left, top, sideX, sideY), color);
        }
    }
    return out;
}
