#pragma once

#include <QIcon>
#include <QPixmap>

// An icon of a small pixel image (the image list's 16 x 16 arrows) that stays sharp and even at
// any device pixel ratio. Qt's own icon of a pixmap is scaled to the device size as a whole, which
// at 125 % or 150 % makes some pixels one device pixel wide and others two: a line comes out of
// uneven thickness. This one draws each opaque pixel of the image as a square of ceil(ratio)
// device pixels, centred where that pixel's centre falls: lines keep one thickness, neighbouring
// pixels still touch, and at whole ratios it is plain pixel doubling.
QIcon pixelArtIcon(const QPixmap& image);

// The image drawn so at deviceSize (the icon's size times the device pixel ratio); for tests.
QImage renderPixelArt(const QImage& image, const QSize& deviceSize);
