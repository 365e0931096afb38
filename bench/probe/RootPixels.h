#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Point {
    int x = 0;
    int y = 0;
};

// A few pixels of the root window as the server shows them now, read with
// one GetImage per pixel, all sent before the first answer is awaited: a
// round trip per poll, whatever the count, and no copy of the screen.
class RootPixels {
public:
    RootPixels(xcb_connection_t *connection, xcb_screen_t *screen, std::vector<Point> points);

    // Why these pixels cannot be read as 0xRRGGBB, or nothing when they can.
    std::optional<std::string> problem() const;
    // One colour (0xRRGGBB) per point, or nothing when the server refused.
    std::optional<std::vector<std::uint32_t>> read() const;
    const std::vector<Point> &points() const { return where; }

private:
    xcb_connection_t *connection;
    xcb_screen_t *screen;
    std::vector<Point> where;
};
