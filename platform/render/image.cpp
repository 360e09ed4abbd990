/*
 * Reads pixels and averages from an RGBA picture held as bytes, and loads or saves it as a file
 * through stb. Rows are packed without padding, four bytes to a pixel, and every index here relies
 * on that.
 */
#include "platform/render/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>

namespace furrow {

Color PixelImage::pixel(int x, int y) const {
    // Outside the picture the result is all zeros, alpha included. Inside, channels stay on the 0
    // to 255 scale of the bytes.
    if (!contains(x, y)) return {0, 0, 0, 0};
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
            static_cast<float>(p[3])};
}

Color PixelImage::mean(int x, int y, int w, int h) const {
    // The rectangle is clipped to the picture: x -2 with w 5 averages columns 0 to 2. If nothing
    // is left, the count stays 0 and the division is skipped.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    double sum[4] = {0, 0, 0, 0};
    long count = 0;
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(yy) * width + xx) * 4];
            for (int c = 0; c < 4; ++c)
                sum[c] += p[c];
            ++count;
        }
    if (count == 0) return {0, 0, 0, 0};
    const auto n = static_cast<double>(count);
    return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
            static_cast<float>(sum[2] / n), static_cast<float>(sum[3] / n)};
}

bool write_png(const std::filesystem::path& path, const PixelImage& image, std::string& error) {
    // stb reads height rows of width * 4 bytes with no size check of its own, so the buffer must
    // match exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        error = "no picture to write to " + path.string();
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4)) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool read_png(const std::filesystem::path& path, PixelImage& image, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb convert to RGBA whatever the file holds; `channels` receives the
    // file's own count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        error = "cannot read the picture " + path.string();
        return false;
    }
    image.width = w;
    image.height = h;
    // The pixels are copied before stb's buffer is freed. A failed load returns earlier and leaves
    // `image` as it was.
    image.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

} // namespace furrow
