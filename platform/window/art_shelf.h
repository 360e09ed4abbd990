// The pictures our generator paints at build time (tools/art), found by the
// name a texture or sprite has in the asset catalogue: the folder's
// manifest.txt lists each name with its file. Read on first use only.
#pragma once

#include "platform/render/image.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

class ArtShelf {
public:
    // FURROW_ART_DIR when set, else the build's own art folder.
    static std::filesystem::path default_dir();

    explicit ArtShelf(std::filesystem::path dir);

    // The picture painted for `name`; null when there is none or it cannot be
    // read (said once in the log).
    const PixelImage* find(std::string_view name);
    // Every name the manifest lists, in order.
    std::vector<std::string> names() const;
    // Why no picture at all is found (no manifest); empty when fine.
    const std::string& error() const { return error_; }

private:
    std::filesystem::path dir_;
    struct Entry {
        std::string file;
        int width = 0; // the size the manifest gives: a larger picture is refused unread
        int height = 0;
    };
    std::map<std::string, Entry, std::less<>> files_;
    std::map<std::string, std::optional<PixelImage>, std::less<>> loaded_;
    std::string error_;
};

} // namespace furrow
