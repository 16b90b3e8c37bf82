#include "PixelList.h"

#include "FormDescription.h"

#include <utility>

std::vector<QPoint> ParsePixelList(std::string_view text, int line, int width, int height)
{
    const auto coordinate = [&](std::string_view field, int limit, const AnsiString& pixel) {
        const auto number = [&](std::string_view digits) {
            if (digits.empty() || digits.size() > 4)
                RaiseReadError(line, "malformed pixel '" + pixel + "'");
            int value = 0;
            for (char c : digits) {
                if (c < '0' || c > '9')
                    RaiseReadError(line, "malformed pixel '" + pixel + "'");
                value = value * 10 + (c - '0');
            }
            if (value >= limit)
                RaiseReadError(line, "pixel '" + pixel + "' lies outside the " + IntToStr(width) + " x "
                                         + IntToStr(height) + " image");
            return value;
        };
        const size_t dots = field.find("..");
        if (dots == std::string_view::npos) {
            const int value = number(field);
            return std::pair(value, value);
        }
        const int first = number(field.substr(0, dots));
        const int last = number(field.substr(dots + 2));
        if (last < first)
            RaiseReadError(line, "pixel '" + pixel + "': a range runs from low to high");
        return std::pair(first, last);
    };

    std::vector<QPoint> pixels;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ' || text[pos] == '\t') {
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        const std::string_view pixel = text.substr(pos, end - pos);
        const AnsiString shown(pixel);
        const size_t comma = pixel.find(',');
        if (comma == std::string_view::npos)
            RaiseReadError(line, "malformed pixel '" + shown + "': x,y expected");
        const auto [x0, x1] = coordinate(pixel.substr(0, comma), width, shown);
        const auto [y0, y1] = coordinate(pixel.substr(comma + 1), height, shown);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                pixels.emplace_back(x, y);
        pos = end;
    }
    return pixels;
}
