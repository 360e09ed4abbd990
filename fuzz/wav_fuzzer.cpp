// The WAV reader as a clip's file meets it on disk: the input is the file. Its header read
// alone and the whole file read must agree, or both refuse it with the file named.
#include "platform/audio/wav.h"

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
        ("furrow-fuzz-wav-" + std::to_string(getpid()) + ".wav");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    bool info_read = false;
    WavInfo info;
    try {
        info = read_wav_info(file);
        info_read = true;
    } catch (const WavError& e) {
        if (std::string(e.what()).find(file.filename().string()) == std::string::npos)
            __builtin_trap();
    }
    try {
        const PcmData pcm = read_wav(file);
        if (!info_read || pcm.channels != info.channels || pcm.sample_rate != info.sample_rate ||
            pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0)
            __builtin_trap();
        for (const float s : pcm.samples)
            if (!(s >= -1.0f && s <= 1.0f)) __builtin_trap();
    } catch (const WavError& e) {
        if (std::string(e.what()).find(file.filename().string()) == std::string::npos)
            __builtin_trap();
    }
    return 0;
}
