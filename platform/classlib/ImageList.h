#pragma once

#include <QWidget> // Controls.h holds a QPointer<QWidget>, which needs the whole class

#include "Controls.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>

#include <functional>
#include <vector>

// Small images of one size, masked (transparent where nothing is drawn), no background colour.
// Needs a QGuiApplication for its pixmaps.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner, int width = 16, int height = 16);
    // Tells every listener that the list goes away (see AddChangeListener).
    ~TImageList() override;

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

    // listener is called after every change of the images; freed, if given, once when the image
    // list is destroyed, after which it forgets the key. One entry per key: adding a key again
    // replaces its callbacks. The key removes them again; a user that may outlive the image list
    // removes its key when it goes, one that may not must take the freed call to forget the list.
    void AddChangeListener(const void* key, std::function<void()> listener, std::function<void()> freed = {});
    void RemoveChangeListener(const void* key);

private:
    struct Listener {
        const void* key;
        std::function<void()> changed;
        std::function<void()> freed;
    };

    void changed();

    int m_width;
    int m_height;
    int m_allocBy = 4;
    QList<QPixmap> m_images;
    std::vector<Listener> m_listeners;
};
