#pragma once

#include "Controls.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>

#include <functional>
#include <vector>

// Small images of one size, masked (transparent where nothing is drawn), no background colour.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner, int width = 16, int height = 16);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return static_cast<int>(m_images.size()); }

    // Room for this many images before the list grows, and by how many it grows; the images
    // themselves are kept in a Qt list, so both are only recorded.
    int AllocBy() const { return m_allocBy; }
    void SetAllocBy(int allocBy) { m_allocBy = allocBy; }

    // Appends an image drawn from a list of pixels of one colour on a transparent ground; pixels
    // outside the image are ignored. Returns the new image's index.
    int AddPixels(const std::vector<QPoint>& pixels, QColor color);
    // Appends a ready image, scaled to the list's size if it differs.
    int Add(const QPixmap& image);
    void Clear();

    // The image at index; an empty pixmap outside 0 .. Count() - 1.
    QPixmap Pixmap(int index) const;
    const QList<QPixmap>& Pixmaps() const { return m_images; }

    // Called after every change of the images; the key removes the listener again.
    void AddChangeListener(const void* key, std::function<void()> listener);
    void RemoveChangeListener(const void* key);

private:
    void changed();

    int m_width;
    int m_height;
    int m_allocBy = 4;
    QList<QPixmap> m_images;
    std::vector<std::pair<const void*, std::function<void()>>> m_listeners;
};
