#include "RootPixels.h"

#include <cstdlib>
#include <utility>

RootPixels::RootPixels(xcb_connection_t *connection, xcb_screen_t *screen,
                       std::vector<Point> points)
    : connection(connection), screen(screen), where(std::move(points)) {}

std::optional<std::string> RootPixels::problem() const {
    // The test displays are 24-bit TrueColor in 32-bit little-endian pixels;
    // reading anything else as 0xRRGGBB would compare the wrong bytes.
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (screen->root_depth != 24)
        return "the root window is not 24 bits deep";
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return "the server's images are not least significant byte first";
    bool thirtyTwo = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == 24)
            thirtyTwo = it.data->bits_per_pixel == 32;
    if (!thirtyTwo)
        return "24-bit pixels are not stored in 32 bits";
    for (const Point &p : where)
        if (p.x < 0 || p.y < 0 || p.x >= screen->width_in_pixels || p.y >= screen->height_in_pixels)
            return "point " + std::to_string(p.x) + "," + std::to_string(p.y) +
                   " is off the screen";
    return std::nullopt;
}

std::optional<std::vector<std::uint32_t>> RootPixels::read() const {
    std::vector<xcb_get_image_cookie_t> cookies;
    cookies.reserve(where.size());
    for (const Point &p : where)
        cookies.push_back(xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                        std::int16_t(p.x), std::int16_t(p.y), 1, 1, ~0U));
    std::vector<std::uint32_t> colours;
    bool refused = false;
    for (const xcb_get_image_cookie_t cookie : cookies) {
        xcb_get_image_reply_t *reply = xcb_get_image_reply(connection, cookie, nullptr);
        if (!reply || xcb_get_image_data_length(reply) < 4) {
            refused = true;
        } else {
            const std::uint8_t *bgrx = xcb_get_image_data(reply);
            colours.push_back(std::uint32_t(bgrx[2]) << 16 | std::uint32_t(bgrx[1]) << 8 | bgrx[0]);
        }
        std::free(reply);
    }
    if (refused)
        return std::nullopt;
    return colours;
}
