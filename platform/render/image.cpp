/*
 * Samples RGBA pictures and converts them to and from PNG through the stb libraries. read_png
 * loads a whole file and hands it to decode_png, which checks the signature, header and size
 * before the decoder sees any of it. Each failure returns false with a reason in the error text,
 * and a failed read leaves the caller's image as it was.
 */
#include "platform/render/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>

namespace furrow {

Color PixelImage::pixel(int x, int y) const {
    if (!contains(x, y)) return {0, 0, 0, 0};
    // Rows are packed with four bytes a pixel: in a picture 10 wide, pixel (3, 2) starts at byte
    // (2 * 10 + 3) * 4 = 92. The channels come back as 0 to 255, not 0 to 1.
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
            static_cast<float>(p[3])};
}

Color PixelImage::mean(int x, int y, int w, int h) const {
    // The rectangle is cut to the picture and only the part inside is averaged: x = -2 with w = 5
    // covers columns 0 to 2.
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
    // Nothing was inside, or the rectangle had no area; dividing would be by zero.
    if (count == 0) return {0, 0, 0, 0};
    const auto n = static_cast<double>(count);
    return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
            static_cast<float>(sum[2] / n), static_cast<float>(sum[3] / n)};
}

bool write_png(const std::filesystem::path& path, const PixelImage& image, std::string& error) {
    // The encoder reads width * height * 4 bytes without knowing the buffer's length, so the size
    // must match exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        error = "no picture to write to " + path.string();
        return false;
    }
    // The encoder hands its bytes over here, so a failed write (a full disk) is seen.
    struct Sink {
        std::FILE* file;
        bool ok = true;
    } sink{std::fopen(path.c_str(), "wb")};
    if (!sink.file) {
        error = "cannot write " + path.string() + " (" + std::strerror(errno) + ")";
        return false;
    }
    // The encoder ignores what happens in its callback, so a short write is remembered in ok, and
    // later pieces are then skipped.
    const auto put = [](void* context, void* data, int size) {
        auto* s = static_cast<Sink*>(context);
        if (s->ok && size > 0 &&
            std::fwrite(data, 1, static_cast<std::size_t>(size), s->file) !=
                static_cast<std::size_t>(size))
            s->ok = false;
    };
    // The last argument is the distance in bytes from one row to the next, here with no padding.
    const bool encoded = stbi_write_png_to_func(put, &sink, image.width, image.height, 4,
                                                image.rgba.data(), image.width * 4) != 0;
    // Buffered bytes may reach the disk only now, so a full disk can first show here. After a
    // failed write the flush is skipped, which leaves errno alone.
    const bool flushed = sink.ok && std::fflush(sink.file) == 0;
    // Taken before fclose, which may set errno itself.
    const int code = errno;
    const bool closed = std::fclose(sink.file) == 0;
    // An encoder failure sets no useful errno, so the system's reason is added only when encoding
    // worked.
    if (!encoded || !flushed || !closed) {
        error = "cannot write " + path.string() +
                (encoded ? " (" + std::string(std::strerror(code)) + ")" : "");
        return false;
    }
    return true;
}

namespace {

// PNG stores numbers high byte first: 0, 0, 1, 44 gives 256 + 44 = 300. The casts come before the
// shifts because a byte of 128 or more shifted by 24 would overflow an int.
std::uint32_t big_endian32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

// Why the bytes are not a PNG picture of at most max_width x max_height, from its signature
// and header alone; empty when they are.
std::string png_header_problem(std::span<const std::uint8_t> bytes, int max_width, int max_height) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length test must come first, since the comparison reads eight bytes.
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin()))
        return "not a PNG file";
    // The header chunk comes first: length 13, "IHDR", width, height, depth, colour type,
    // compression, filter, interlace.
    if (bytes.size() < 8 + 8 + 13) return "a PNG file cut short in its header";
    // From here h[0] to h[3] are the length, h[4] to h[7] the type, and the fields start at h[8].
    // The last one read, h[20], is byte 29 of the file, just what the size check above guarantees.
    const std::uint8_t* h = bytes.data() + 8;
    if (big_endian32(h) != 13 || !std::equal(h + 4, h + 8, "IHDR"))
        return "a PNG file without its header";
    const std::uint32_t width = big_endian32(h + 8), height = big_endian32(h + 12);
    const int depth = h[16], colour = h[17];
    if (width == 0 || height == 0) return "a PNG picture with no pixels";
    // Clamped before the cast, so a negative limit becomes 0 and refuses every picture instead of
    // turning into a huge unsigned number.
    const auto limit_w = static_cast<std::uint32_t>(std::clamp(max_width, 0, max_picture_side));
    const auto limit_h = static_cast<std::uint32_t>(std::clamp(max_height, 0, max_picture_side));
    // Compared unsigned, so sizes too big for an int are refused here as well.
    if (width > limit_w || height > limit_h)
        return "a picture of " + std::to_string(width) + "x" + std::to_string(height) +
               ", larger than the " + std::to_string(limit_w) + "x" + std::to_string(limit_h) +
               " it may be";
    // Only the pairs of colour type and bit depth that the PNG standard allows pass.
    bool valid = false;
    switch (colour) {
    case 0: // grey
        valid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 3: // palette
        valid = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case 2: // RGB, grey with alpha, RGBA
    case 4:
    case 6:
        valid = depth == 8 || depth == 16;
        break;
    default:
        break;
    }
    // Compression and filter method must be 0, and interlace 0 or 1.
    if (!valid || h[18] != 0 || h[19] != 0 || h[20] > 1) return "a PNG header of an unknown kind";
    return {};
}

// Far beyond any picture of the largest size: a bigger file is refused unread.
constexpr std::size_t max_png_bytes = 64u << 20;

} // namespace

bool decode_png(std::span<const std::uint8_t> bytes, const std::string& name, PixelImage& image,
                std::string& error, int max_width, int max_height) {
    // Done before decoding because a small file can declare a huge picture, and the decoder would
    // allocate memory for it.
    if (std::string problem = png_header_problem(bytes, max_width, max_height); !problem.empty()) {
        error = "cannot read the picture " + name + ": " + problem;
        return false;
    }
    // The decoder takes the length as an int.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = "cannot read the picture " + name + ": the file is too large";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used.
    unsigned char* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        error = "cannot read the picture " + name + ": a damaged PNG file";
        return false;
    }
    // The decoder read the header checked above, so the size is the one allowed.
    image.width = w;
    image.height = h;
    // The pixels are copied, so the decoder's buffer can be freed right after. Widening w first
    // keeps the product out of int arithmetic.
    image.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

bool read_png(const std::filesystem::path& path, PixelImage& image, std::string& error,
              int max_width, int max_height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the picture " + path.string() + ": the file cannot be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure. An empty file passes with size 0 and is later refused by
    // decode_png as not a PNG.
    if (size < 0 || !in) {
        error = "cannot read the picture " + path.string() + ": the file cannot be read";
        return false;
    }
    // Checked before the buffer is made, so the file's size cannot force a larger allocation.
    if (static_cast<std::uint64_t>(size) > max_png_bytes) {
        error = "cannot read the picture " + path.string() + ": the file is larger than " +
                std::to_string(max_png_bytes >> 20) + " MB";
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that became shorter after it was measured.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) {
        error = "cannot read the picture " + path.string() + ": the file cannot be read";
        return false;
    }
    return decode_png(bytes, path.string(), image, error, max_width, max_height);
}

} // namespace furrow
