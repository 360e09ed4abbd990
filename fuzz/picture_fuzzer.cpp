// The picture loader as the window meets an art file: the input is the file's bytes, read
// under the largest size a catalogue entry may give and under a small one.
#include "platform/render/image.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace furrow;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const int side : {max_picture_side, 64}) {
        PixelImage image;
        std::string error;
        if (decode_png(bytes, "fuzz.png", image, error, side, side)) {
            // A picture read is one of the size allowed, with every pixel there.
            if (image.width < 1 || image.height < 1 || image.width > side || image.height > side ||
                image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
                __builtin_trap();
        } else if (error.find("fuzz.png") == std::string::npos) {
            __builtin_trap(); // a refusal names the file
        }
    }
    return 0;
}
