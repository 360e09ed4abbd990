// The store's key/value paths, two ways. A first byte below 128: the rest is a list of
// operations on an in-memory store, each checked against a plain map. Otherwise: the rest
// patches a real store file (offset, byte; a last odd byte cuts the file short), which is
// then opened as the game opens its store: it is refused with a message or it works.
#include "platform/store/store.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using furrow::Store;
using furrow::StoreError;

const fs::path& folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("furrow-fuzz-store-" + std::to_string(getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A store file as the game leaves it, made once.
const std::string& good_file() {
    static const std::string bytes = [] {
        const fs::path path = folder() / "good.db";
        {
            Store store(path);
            for (int i = 0; i < 60; ++i)
                store.set("LevelPlayed" + std::to_string(i), i * 1000);
            store.set("totalBalance", 2147483647);
        }
        std::ifstream in(path, std::ios::binary);
        std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(path);
        return out;
    }();
    return bytes;
}

void operations(const std::uint8_t* data, std::size_t size) {
    Store store(":memory:");
    std::map<std::string, int> model;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t op = data[i++];
        const std::size_t length = i < size ? data[i++] % 48 : 0;
        const std::string key(reinterpret_cast<const char*>(data + i), std::min(length, size - i));
        i += key.size();
        int value = 0;
        for (int b = 0; b < 4 && i < size; ++b)
            value = static_cast<int>(static_cast<unsigned>(value) << 8 | data[i++]);
        // A key with a control character is refused on every path.
        if (std::any_of(key.begin(), key.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
            try {
                if (op % 3 == 0)
                    store.set(key, value);
                else
                    (void)store.has(key);
            } catch (const StoreError&) {
                continue;
            }
            __builtin_trap();
        }
        switch (op % 3) {
        case 0:
            store.set(key, value);
            model[key] = value;
            break;
        case 1: {
            const auto it = model.find(key);
            if (store.get(key) != (it == model.end() ? 0 : it->second)) __builtin_trap();
            break;
        }
        default:
            if (store.has(key) != model.contains(key)) __builtin_trap();
        }
    }
}

void damaged_file(const std::uint8_t* data, std::size_t size) {
    std::string bytes = good_file();
    for (std::size_t i = 0; i + 2 < size; i += 3)
        bytes[(static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % bytes.size()] =
            static_cast<char>(data[i + 2]);
    if (size % 3 == 1) bytes.resize(bytes.size() * data[size - 1] / 256);
    const fs::path path = folder() / "progress.db";
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path.string() + suffix);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    try {
        Store store(path);
        // Opened: reading and writing work, or fail with a message.
        try {
            (void)store.get("totalBalance");
            store.set("totalBalance", 1);
            if (store.get("totalBalance") != 1) __builtin_trap();
        } catch (const StoreError& e) {
            if (std::string(e.what()).find(path.string()) == std::string::npos) __builtin_trap();
        }
    } catch (const StoreError& e) {
        // Refused: the message names the file.
        if (std::string(e.what()).find(path.string()) == std::string::npos) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] < 128)
        operations(data + 1, size - 1);
    else
        damaged_file(data + 1, size - 1);
    return 0;
}
