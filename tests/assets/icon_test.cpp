// The Windows icon file that the executable carries: each bitmap image in it is the window icon
// scaled down over its whole area, not a part of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/icon.h"
#include "tests/support/fixtures.h"

namespace
{

// Assembles an unsigned little-endian number by taking the highest byte first, so bytes 28 00 00
// 00 give 40. The bounds-checked at() throws on a truncated file instead of reading past its end.
uint32_t Le(const std::string &data, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = value << 8 | static_cast<uint8_t>(data.at(at + i));
    return value;
}

struct Rgba {
    double r, g, b, a;
};

// The window icon averaged over the square [x0, x1) x [y0, y1) of its own pixels, colours
// weighted by their alpha.
Rgba AreaAverage(double x0, double y0, double x1, double y1)
{
    Rgba sum{0, 0, 0, 0};
    for (int sy = static_cast<int>(y0); sy < y1; sy++) {
        // The part of this pixel row that lies inside the square, so edge rows count in
        // proportion. For y from 1.5 to 3, row 1 weighs 0.5 and row 2 weighs 1.
        double wy = std::min<double>(y1, sy + 1) - std::max<double>(y0, sy);
        for (int sx = static_cast<int>(x0); sx < x1; sx++) {
            double wx = std::min<double>(x1, sx + 1) - std::max<double>(x0, sx);
            // Pixels are packed with red in the top byte and alpha in the lowest.
            uint32_t p = fenlow_icon_pixels[sy * FENLOW_ICON_WIDTH + sx];
            double w = wx * wy * (p & 0xff);
            sum.r += w * (p >> 24);
            sum.g += w * (p >> 16 & 0xff);
            sum.b += w * (p >> 8 & 0xff);
            sum.a += w;
        }
    }
    double area = (x1 - x0) * (y1 - y0);
    // A fully transparent square has no colour to average, and dividing by its zero alpha sum must
    // be avoided.
    if (sum.a > 0)
        return {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / area};
    return {0, 0, 0, 0};
}

} // namespace

TEST(WindowsIcon, EveryBitmapImageShowsTheWholeIconScaledDown)
{
    bool ok = false;
    std::string ico = fixtures::ReadFile(fixtures::SourcePath("assets/fenlow-setup.ico"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_GE(ico.size(), 6u);
    ASSERT_EQ(Le(ico, 2, 2), 1u) << "not an icon file";
    unsigned count = Le(ico, 4, 2);
    std::vector<int> bitmap_sizes;
    for (unsigned i = 0; i < count; i++) {
        // The directory follows a 6-byte header, with 16 bytes for each image.
        size_t entry = 6 + 16 * i;
        int size = static_cast<uint8_t>(ico.at(entry));
        size_t offset = Le(ico, entry + 12, 4);
        if (ico.compare(offset, 4, "\x89PNG") == 0)
            continue;
        SCOPED_TRACE("image of " + std::to_string(size) + " pixels");
        ASSERT_EQ(Le(ico, offset, 4), 40u);
        ASSERT_EQ(static_cast<int>(Le(ico, offset + 4, 4)), size);
        ASSERT_EQ(Le(ico, offset + 14, 2), 32u);
        bitmap_sizes.push_back(size);
        // One factor serves both axes, so the window icon is taken to be square.
        double scale = static_cast<double>(FENLOW_ICON_WIDTH) / size;
        int wrong = 0;
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++) {
                // Rows are stored bottom-up, each pixel as blue, green, red, alpha.
                size_t at = offset + 40 + (static_cast<size_t>(size - 1 - y) * size + x) * 4;
                Rgba want = AreaAverage(x * scale, y * scale, (x + 1) * scale, (y + 1) * scale);
                int a = static_cast<uint8_t>(ico.at(at + 3));
                bool bad = std::abs(a - want.a) > 2;
                // In a nearly transparent pixel the colour hardly shows, so only its alpha is
                // compared.
                if (a > 8) {
                    bad = bad || std::abs(static_cast<uint8_t>(ico.at(at + 2)) - want.r) > 2 ||
                          std::abs(static_cast<uint8_t>(ico.at(at + 1)) - want.g) > 2 ||
                          std::abs(static_cast<uint8_t>(ico.at(at)) - want.b) > 2;
                }
                // Every bad pixel is counted, but only the first three of an image are printed.
                if (bad && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " differs from the icon there";
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // This also fails when no bitmap image was found, in which case the loop above would have
    // checked nothing.
    EXPECT_EQ(bitmap_sizes, (std::vector<int>{16, 32, 48}));
}
