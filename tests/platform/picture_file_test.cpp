/*
 * Checks PNG reading and writing through real files in a temporary folder that each test makes and
 * removes. Valid bytes come from write_png; tests store them unchanged or altered and hand them to
 * read_png with a largest width and height. Altering the header alone lets a few bytes stand for a
 * huge or empty picture. Failures must return false and leave a message that names the file.
 */
#include "platform/render/image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace furrow {
namespace {

namespace fs = std::filesystem;

class PictureFileTest : public ::testing::Test {
protected:
    // One folder per process: ctest runs these tests side by side, each in its own process,
    // and a shared folder let one test's teardown or write meet another's file.
    fs::path dir = fs::temp_directory_path() /
                   ("furrow-picture-test-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::uint8_t> small_png() {
        PixelImage image;
        image.width = 8;
        image.height = 4;
        // Four bytes a pixel, 128 in all, each 200, so whichever pixel is read back has a known
        // value.
        image.rgba.assign(8 * 4 * 4, 200);
        std::string error;
        EXPECT_TRUE(write_png(dir / "small.png", image, error)) << error;
        std::ifstream in(dir / "small.png", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void put(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
        // The unnamed stream closes at the end of this statement, so the bytes are on file before
        // read_png opens it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
};

// Overwrites width (bytes 16 to 19) and height (20 to 23) in the PNG header, high byte first:
// 20000 is 0x4E20 and becomes 00 00 4E 20. The header's checksum is not updated to match. png must
// hold at least 24 bytes.
void set_size(std::vector<std::uint8_t>& png, std::uint32_t w, std::uint32_t h) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
}

TEST_F(PictureFileTest, APngWithinItsLimitsReadsBack) {
    put(dir / "ok.png", small_png());
    PixelImage image;
    std::string error;
    // The limits equal the picture's own size, so they are inclusive.
    ASSERT_TRUE(read_png(dir / "ok.png", image, error, 8, 4)) << error;
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(image.pixel(3, 2).r, 200);
}

// Each refused before the decoder sees it, with the file named and the reason given.
TEST_F(PictureFileTest, AnythingButASmallEnoughPngIsRefusedNamingTheFile) {
    const std::vector<std::uint8_t> png = small_png();
    std::vector<std::uint8_t> huge = png;
    set_size(huge, 20000, 20000);
    std::vector<std::uint8_t> empty = png;
    set_size(empty, 0, 4);
    std::vector<std::uint8_t> bad_depth = png;
    // Byte 24, right after the height, is the bit depth; PNG allows 1, 2, 4, 8 and 16.
    bad_depth[24] = 7;
    // Signature (8 bytes) and header chunk (25) stay whole, so the size still reads as 8x4 and the
    // damage starts in the chunk after them.
    std::vector<std::uint8_t> damaged(png.begin(), png.begin() + 40);
    damaged.resize(80, 0x55);
    const std::string ppm = "P6\n2 2\n65535\n" + std::string(24, '\xff');
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int max_w, max_h;
        const char* reason;
    } cases[] = {
        {"a 16-bit PPM", {ppm.begin(), ppm.end()}, 4096, 4096, "not a PNG file"},
        {"an empty file", {}, 4096, 4096, "not a PNG file"},
        {"the signature alone", {png.begin(), png.begin() + 12}, 4096, 4096, "cut short"},
        {"20000x20000", huge, 4096, 4096, "20000x20000, larger than the 4096x4096"},
        {"over the catalogue's size", png, 4, 4, "8x4, larger than the 4x4"},
        {"no pixels", empty, 4096, 4096, "no pixels"},
        {"an unknown bit depth", bad_depth, 4096, 4096, "unknown kind"},
        {"damaged data", damaged, 4096, 4096, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening the file for writing empties it, so nothing of a longer earlier case is left
        // behind.
        put(dir / "grass.png", c.bytes);
        PixelImage image;
        std::string error;
        EXPECT_FALSE(read_png(dir / "grass.png", image, error, c.max_w, c.max_h));
        EXPECT_NE(error.find((dir / "grass.png").string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    PixelImage image;
    std::string error;
    EXPECT_FALSE(read_png(dir / "missing.png", image, error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
}

// A screenshot to a full disk says so: the encoder's bytes are checked as they are written.
TEST_F(PictureFileTest, AWriteToAFullDiskFailsNamingTheFile) {
    PixelImage image;
    image.width = 64;
    image.height = 64;
    image.rgba.assign(64 * 64 * 4, 0x80);
    std::string error;
    // On Linux, /dev/full opens normally and fails writes with "no space left", so the error
    // appears only once bytes are written out.
    EXPECT_FALSE(write_png("/dev/full", image, error));
    EXPECT_EQ(error, "cannot write /dev/full (No space left on device)");
    EXPECT_FALSE(write_png(dir / "no-folder" / "shot.png", image, error));
    EXPECT_NE(error.find("no-folder/shot.png"), std::string::npos) << error;
}

} // namespace
} // namespace furrow
