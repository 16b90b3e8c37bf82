#include "ImageList.h"

#include <QImage>

#include <algorithm>

TImageList::TImageList(TComponent* owner, int width, int height)
    : TComponent(owner)
    , m_width(std::max(width, 1))
    , m_height(std::max(height, 1))
{
}

TImageList::~TImageList()
{
    // Taken out first: a freed callback may remove its key or look at the list.
    auto listeners = std::move(m_listeners);
    m_listeners.clear();
    for (auto& listener : listeners) {
        if (listener.freed)
            listener.freed();
    }
}

int TImageList::AddPixels(const std::vector<QPoint>& pixels, QColor color)
{
    // The alpha channel is the mask: what is not drawn stays transparent, so there is no
    // background colour to match.
    QImage image(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const QPoint& pixel : pixels) {
        if (image.rect().contains(pixel))
            image.setPixelColor(pixel, color);
    }
    m_images.append(QPixmap::fromImage(image));
    changed();
    return Count() - 1;
}

int TImageList::Add(const QPixmap& image)
{
    if (image.width() == m_width && image.height() == m_height)
        m_images.append(image);
    else
        m_images.append(image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    changed();
    return Count() - 1;
}

void TImageList::Clear()
{
    if (m_images.isEmpty())
        return;
    m_images.clear();
    changed();
}

QPixmap TImageList::Pixmap(int index) const
{
    if (index < 0 || index >= Count())
        return QPixmap();
    return m_images[index];
}

void TImageList::AddChangeListener(const void* key, std::function<void()> listener, std::function<void()> freed)
{
    RemoveChangeListener(key);
    m_listeners.push_back(Listener{key, std::move(listener), std::move(freed)});
}

void TImageList::RemoveChangeListener(const void* key)
{
    std::erase_if(m_listeners, [key](const Listener& listener) { return listener.key == key; });
}

void TImageList::changed()
{
    // By key, looked up anew for each call: a listener may add or remove listeners while it runs,
    // and one removed meanwhile must not be called.
    std::vector<const void*> keys;
    keys.reserve(m_listeners.size());
    for (const auto& listener : m_listeners)
        keys.push_back(listener.key);
    for (const void* key : keys) {
        auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                               [key](const Listener& listener) { return listener.key == key; });
        if (it != m_listeners.end() && it->changed) {
            auto callback = it->changed; // the entry may go while it runs
            callback();
        }
    }
}
