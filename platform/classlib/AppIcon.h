#pragma once

#include "AnsiString.h"

#include <QIcon>
#include <QImage>

// The program's icon resources, drawn here rather than read from files.

// "MAINICON": 32 x 32 pixels in 16 colours (an indexed image with the classic 16-colour palette):
// a small list with a header and rows, and a clock over its lower right corner. The mask (one bit
// per pixel, 1 where the icon is drawn) makes the rest transparent.
QImage MainIconImage();
QImage MainIconMask();

// The icon of the named resource; raises EInvalidOperation for a name the program does not carry.
QIcon LoadIcon(const AnsiString& resourceName);
