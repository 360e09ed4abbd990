// The asset catalogue (scenes/assets.json) as the engine reads it at start-up: the input is
// the file. Every kind of asset the game declares is registered, so each entry reaches its
// own setup; a refused catalogue always says why.
#include "platform/core/assets.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace furrow;
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("furrow-fuzz-catalogue-" + std::to_string(getpid()) + ".json");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    AssetRegistry registry;
    if (!registry.load_catalogue(file) && registry.catalogue_error().empty()) __builtin_trap();
    return 0;
}
