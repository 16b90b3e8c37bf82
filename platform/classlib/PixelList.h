#pragma once

// The pixel list of an image in a form description: "x,y x,y ...", pairs separated by spaces or
// tabs, either coordinate an integer or a range a..b (7,2..13 is seven pixels of column 7).

#include <QPoint>

#include <string_view>
#include <vector>

// Every pixel the list names, in the order written, ranges row by row. Each must lie inside a
// width x height image; EReadError naming line on any fault.
std::vector<QPoint> ParsePixelList(std::string_view text, int line, int width, int height);
