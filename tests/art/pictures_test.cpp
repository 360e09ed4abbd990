/*
 * Paints the full picture set once into a temporary folder, then checks the written files, the
 * picture list, the shop table and the scene catalogue against each other. Suite set-up makes the
 * folder and runs write_all, whose result is kept for the first test; tear-down deletes both.
 * Tests on pixels decode the written files through read, while those on names and sizes compare
 * the list from pictures() with the shop rows or with scenes/assets.json in the source tree. The
 * tests share the folder without changing it, so their order does not matter.
 */
#include "tools/art/pictures.h"

#include "menu/customisation_shop_items.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace furrow::art {
namespace {

// rgba holds four bytes per pixel, so pixel n starts at 4 * n. It stays empty when the file could
// not be decoded.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

Image load(const std::string& path) {
    Image out;
    int channels = 0;
    // The last argument asks for four channels whatever the file stores, which is what the width *
    // height * 4 length below relies on. The deleter frees the buffer on every way out.
    std::unique_ptr<unsigned char, void (*)(void*)> data(
        stbi_load(path.c_str(), &out.width, &out.height, &channels, 4), stbi_image_free);
    if (data)
        out.rgba.assign(data.get(),
                        data.get() + static_cast<std::size_t>(out.width * out.height * 4));
    return out;
}

// Mean absolute difference per channel, 0..255, of two pictures of one size.
double difference(const Image& a, const Image& b) {
    // b must hold at least as many bytes as a. Example: three colour channels each 12 apart and
    // equal alpha give 36 / 4 = 9. An empty a gives 0 / 0, a NaN, which no greater-than check
    // accepts.
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i]));
    return sum / static_cast<double>(a.rgba.size());
}

class PicturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes that run side by side out of each other's folder.
        dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("furrow_art_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*dir_);
        failed_ = new std::vector<std::string>(write_all(dir_->string()));
    }
    static void TearDownTestSuite() {
        // The folder goes first, because its path is lost once dir_ is deleted.
        std::filesystem::remove_all(*dir_);
        delete dir_;
        delete failed_;
    }
    static Image read(const Picture& p) { return load((*dir_ / p.file).string()); }
    static const Picture& named(const std::string& name) {
        for (const Picture& p : pictures())
            if (p.name == name) return p;
        // A misspelt or unpainted name throws, so the running test fails instead of comparing a
        // wrong picture.
        throw std::runtime_error("no picture " + name);
    }

    // Static, because set-up runs once without a fixture object and each test gets a new one.
    static std::filesystem::path* dir_;
    static std::vector<std::string>* failed_;
};
std::filesystem::path* PicturesTest::dir_ = nullptr;
std::vector<std::string>* PicturesTest::failed_ = nullptr;

TEST_F(PicturesTest, EveryPictureIsWrittenAtItsSizeAndIsNotBlank) {
    EXPECT_TRUE(failed_->empty());
    for (const Picture& p : pictures()) {
        SCOPED_TRACE(p.name);
        const Image img = read(p);
        ASSERT_EQ(img.width, p.width);
        ASSERT_EQ(img.height, p.height);
        std::set<std::uint32_t> colours;
        // Counts pixels that are not fully transparent; they must exceed a tenth of the picture.
        // For 64 x 64 that is 4096 / 10 = 409, so 410 pixels pass.
        std::size_t seen = 0;
        for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
            if (img.rgba[i + 3] == 0) continue;
            ++seen;
            // Packs red, green and blue into one number, so 255, 128, 0 becomes 0xFF8000. Alpha is
            // left out: one colour at two opacities counts once.
            colours.insert(static_cast<std::uint32_t>(img.rgba[i]) << 16 |
                           static_cast<std::uint32_t>(img.rgba[i + 1]) << 8 | img.rgba[i + 2]);
        }
        // Something is drawn, and it is more than one flat colour.
        EXPECT_GT(seen, img.rgba.size() / 4 / 10);
        EXPECT_GT(colours.size(), 1u);
    }
}

TEST_F(PicturesTest, NamesAndFilesAreUnique) {
    std::set<std::string> names, files;
    for (const Picture& p : pictures()) {
        // insert reports false in second when the value was already there.
        EXPECT_TRUE(names.insert(p.name).second) << p.name;
        EXPECT_TRUE(files.insert(p.file).second) << p.file;
    }
}

// The shop's items and the level pictures are told apart at a glance.
TEST_F(PicturesTest, ItemsOfOneRowLookDifferent) {
    std::vector<std::vector<std::string>> rows;
    for (const shop::Row& shop_row : shop::rows) {
        if (shop_row.picture.empty()) continue;
        rows.emplace_back();
        for (int i = 0; i < shop_row.count(); ++i)
            rows.back().push_back(shop_row.picture_of(i));
    }
    // The level pictures are treated as one more row; five names give ten pairs.
    rows.push_back({"LevelStory1", "LevelStory2", "LevelStory11", "LevelTractor1", "LevelCargo1"});
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            for (std::size_t j = i + 1; j < row.size(); ++j) {
                SCOPED_TRACE(row[i] + " vs " + row[j]);
                EXPECT_GT(difference(read(named(row[i])), read(named(row[j]))), 8.0);
            }
}

TEST_F(PicturesTest, SpritesWithRoundEdgesHaveClearCorners) {
    for (const char* name : {"UiButton", "UiPanel", "UiCoin", "SteeringWheel0", "Sparkle",
                             "JoystickBase", "HornButton"}) {
        SCOPED_TRACE(name);
        const Image img = read(named(name));
        // Byte 3 is the alpha of the first pixel, and the last byte is the alpha of the last one.
        EXPECT_EQ(img.rgba[3], 0) << "top left corner is not transparent";
        EXPECT_EQ(img.rgba[img.rgba.size() - 1], 0) << "bottom right corner is not transparent";
    }
}

// A texture the scenes name is catalogued at the size it is painted: the
// layout keeps a picture's shape from the catalogue's size.
TEST_F(PicturesTest, TheCatalogueGivesPaintedTexturesTheirSize) {
    std::ifstream in(std::filesystem::path(FURROW_SOURCE_DIR) / "scenes" / "assets.json");
    const nlohmann::json textures = nlohmann::json::parse(in).at("textures");
    int checked = 0;
    for (const Picture& p : pictures()) {
        if (!textures.contains(p.name)) continue;
        const nlohmann::json& entry = textures[p.name];
        // Entries without a width make no claim about size and are passed over.
        if (!entry.contains("width")) continue;
        EXPECT_EQ(entry["width"].get<int>(), p.width) << p.name;
        EXPECT_EQ(entry["height"].get<int>(), p.height) << p.name;
        ++checked;
    }
    // Without this the test would also pass if no name matched and nothing was compared.
    EXPECT_GT(checked, 0);
}

// Every item of the shop's table is painted at its row's size, and the catalogue holds its
// texture at that size and a sprite showing it, so the scenes can name it.
TEST_F(PicturesTest, EveryShopItemIsPaintedAndCatalogued) {
    std::ifstream in(std::filesystem::path(FURROW_SOURCE_DIR) / "scenes" / "assets.json");
    const nlohmann::json catalogue = nlohmann::json::parse(in);
    const nlohmann::json& textures = catalogue.at("textures");
    const nlohmann::json& sprites = catalogue.at("sprites");
    for (const shop::Row& row : shop::rows) {
        if (row.picture.empty()) continue;
        for (int i = 0; i < row.count(); ++i) {
            const std::string name = row.picture_of(i);
            SCOPED_TRACE(name);
            const Picture& p = named(name);
            EXPECT_EQ(p.width, row.width);
            EXPECT_EQ(p.height, row.height);
            // The file name is the row's stem followed by the item's index from 0, so the third
            // item ends in 2.png.
            EXPECT_EQ(p.file, std::string(row.file) + std::to_string(i) + ".png");
            // Must stop the test here: reading a missing key from a const json object with [] is
            // undefined.
            ASSERT_TRUE(textures.contains(name)) << "no texture in scenes/assets.json";
            // A missing width reads as 0 and so shows up as a mismatch.
            EXPECT_EQ(textures[name].value("width", 0), row.width);
            EXPECT_EQ(textures[name].value("height", 0), row.height);
            ASSERT_TRUE(sprites.contains(name)) << "no sprite in scenes/assets.json";
            // A sprite names its texture, or takes the texture of its own name.
            EXPECT_EQ(sprites[name].value("texture", name), name);
        }
    }
}

} // namespace
} // namespace furrow::art
