// An RGBA picture in memory (a screenshot, a reference image) and PNG files.
#pragma once

#include "platform/core/math.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace furrow {

struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top, 4 bytes a pixel

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // 0..255 per channel; clear black (alpha 0) outside the picture.
    Color pixel(int x, int y) const;
    // The mean colour of the pixels of x, y, w, h inside the image (0..255
    // per channel); black when none is.
    Color mean(int x, int y, int w, int h) const;
};

// The largest picture read at all, whatever its reader allows.
inline constexpr int max_picture_side = 4096;

// False with `error` set when the file cannot be written or read.
bool write_png(const std::filesystem::path& path, const PixelImage& image, std::string& error);
// Only PNG files are read, and only up to `max_width` x `max_height`: the signature and the
// header are checked before anything is decoded, so no other format and no oversized picture
// reaches the decoder. Every error names the file.
bool read_png(const std::filesystem::path& path, PixelImage& image, std::string& error,
              int max_width = max_picture_side, int max_height = max_picture_side);
// The same for a PNG file already in memory; `name` is the file it came from, for errors.
bool decode_png(std::span<const std::uint8_t> bytes, const std::string& name, PixelImage& image,
                std::string& error, int max_width = max_picture_side,
                int max_height = max_picture_side);

} // namespace furrow
