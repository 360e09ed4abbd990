/*
 * Looks up pictures by name in a folder described by its manifest. The constructor reads only the
 * manifest into files_; find() decodes a PNG when its name is first asked for and keeps the result
 * in loaded_. Without a manifest error_ is set, files_ stays empty and each lookup gives null.
 */
#include "platform/window/art_shelf.h"

#include "platform/core/log.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace furrow {

std::filesystem::path ArtShelf::default_dir() {
    // A variable set to an empty string counts as unset.
    if (const char* dir = std::getenv("FURROW_ART_DIR"); dir && *dir) return dir;
    return FURROW_ART_DIR;
}

ArtShelf::ArtShelf(std::filesystem::path dir) : dir_(std::move(dir)) {
    const std::filesystem::path manifest = dir_ / "manifest.txt";
    std::ifstream in(manifest);
    if (!in) {
        error_ = "no pictures in " + dir_.string() + " (" + manifest.filename().string() +
                 " is missing; the build paints them)";
        return;
    }
    // NAME FILE WIDTH HEIGHT; a name may hold spaces, so the file is the
    // third word from the end.
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.size() < 4) continue;
        std::string name = w[0];
        // For "Red Barn barn.png 64 128" there are five words: the loop adds only "Barn", and w[2]
        // is the file. Runs of spaces in a name become one.
        for (std::size_t i = 1; i + 3 < w.size(); ++i)
            name += ' ' + w[i];
        const std::string& file = w[w.size() - 3];
        // Files stay inside the folder.
        if (file.find('/') != std::string::npos || file.find("..") != std::string::npos) continue;
        Entry entry{file, max_picture_side, max_picture_side};
        for (auto [word, side] : {std::pair{&w[w.size() - 2], &entry.width},
                                  std::pair{&w[w.size() - 1], &entry.height}}) {
            const char* end = word->data() + word->size();
            int n = 0;
            // The whole word must be a positive number: "64px" stops before the end and an
            // overflowing value leaves n at 0, so either keeps the max_picture_side limit.
            if (std::from_chars(word->data(), end, n).ptr == end && n > 0)
                *side = std::min(n, max_picture_side);
        }
        // When a name is listed twice, the first line stays.
        files_.emplace(std::move(name), std::move(entry));
    }
}

const PixelImage* ArtShelf::find(std::string_view name) {
    // A stored empty optional is a remembered miss, so a missing or unreadable picture is not
    // tried or logged again.
    if (auto it = loaded_.find(name); it != loaded_.end())
        return it->second ? &*it->second : nullptr;
    std::optional<PixelImage> picture;
    if (auto file = files_.find(name); file != files_.end()) {
        PixelImage image;
        std::string error;
        const Entry& entry = file->second;
        if (read_png(dir_ / entry.file, image, error, entry.width, entry.height))
            picture = std::move(image);
        else
            log_error("picture \"" + std::string(name) + "\": " + error);
    }
    // Map entries do not move when others are added, so the returned pointer stays valid as long
    // as the shelf lives.
    auto [it, added] = loaded_.emplace(std::string(name), std::move(picture));
    return it->second ? &*it->second : nullptr;
}

std::vector<std::string> ArtShelf::names() const {
    std::vector<std::string> out;
    out.reserve(files_.size());
    for (const auto& [name, file] : files_)
        out.push_back(name);
    return out;
}

} // namespace furrow
