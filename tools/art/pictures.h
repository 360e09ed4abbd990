// Every texture and sprite the game draws, painted by code: the asset name scenes
// use, the PNG file it is written to, its size and how it is painted.
#pragma once

#include "tools/art/canvas.h"

#include <functional>
#include <string>
#include <vector>

namespace furrow::art {

struct Picture {
    std::string name; // the asset name scenes and the catalogue use
    std::string file; // PNG file name in the generated-art folder
    int width = 0;
    int height = 0;
    std::function<void(Canvas&)> paint;
};

const std::vector<Picture>& pictures();

// Paints every picture into `dir` (which must exist). Returns the files it
// could not write; empty when all went well.
std::vector<std::string> write_all(const std::string& dir);

} // namespace furrow::art
