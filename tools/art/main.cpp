// Writes every picture of the game into the folder given, then a list of the
// files written (the build's stamp that the art is up to date).
#include "tools/art/pictures.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: furrow_art DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::cerr << "furrow_art: cannot create " << dir << ": " << ec.message() << "\n";
        return 1;
    }
    const auto failed = furrow::art::write_all(dir);
    for (const auto& file : failed)
        std::cerr << "furrow_art: cannot write " << dir << "/" << file << "\n";
    if (!failed.empty()) return 1;
    std::ofstream manifest(dir + "/manifest.txt");
    for (const auto& p : furrow::art::pictures())
        manifest << p.name << ' ' << p.file << ' ' << p.width << ' ' << p.height << '\n';
    return manifest ? 0 : 1;
}
