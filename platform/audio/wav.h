// WAV files: sample data in memory, a reader for our clips and a streaming
// writer for the mixed output. Stands alone (no engine), so the sound
// generator that runs at build time uses it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace furrow {

// Interleaved float samples in -1..1.
struct PcmData {
    int sample_rate = 48000;
    int channels = 1;
    std::vector<float> samples;

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
    double seconds() const {
        return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0;
    }
};

class WavError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a file's header says, without reading its samples.
struct WavInfo {
    int sample_rate = 0;
    int channels = 0;
    int bits = 0;
    bool is_float = false;
    std::uint64_t frames = 0;
    double seconds() const {
        return sample_rate > 0 ? static_cast<double>(frames) / sample_rate : 0;
    }
};

// 16-bit PCM or 32-bit float, any rate, one or two channels. Throws WavError
// naming the file for anything else, or a damaged file.
WavInfo read_wav_info(const std::filesystem::path& path);
PcmData read_wav(const std::filesystem::path& path);

// Writes 16-bit PCM as samples arrive; the header's sizes are filled in by
// close() (or the destructor). Samples beyond -1..1 are clamped.
class WavWriter {
public:
    WavWriter(const std::filesystem::path& path, int sample_rate, int channels);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Both throw WavError when the file cannot take the bytes (a full disk, a file size
    // limit); the file is closed then, and later writes do nothing.
    void write(std::span<const float> interleaved);
    void close();
    const std::filesystem::path& path() const { return path_; }

private:
    void write_header();
    [[noreturn]] void fail();
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    int sample_rate_;
    int channels_;
    std::uint64_t frames_ = 0;
    std::vector<unsigned char> buffer_; // reused, so a frame's write allocates nothing
};

// The whole of `data` as a 16-bit file.
void write_wav(const std::filesystem::path& path, const PcmData& data);

} // namespace furrow
