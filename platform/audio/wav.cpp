/*
 * Reads and writes WAV files as raw bytes, putting little-endian integers together by hand so the
 * host's byte order does not matter for them. Reading goes through slurp to parse, which locates
 * the format and the samples, and then either to a frame count alone or to samples converted to
 * float. The writer starts with a header for zero frames, counts frames as samples go out, and
 * writes the header again over the first when it closes. Failures found on either side are thrown
 * as WavError with the path in the message.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace furrow {
namespace {

// The casts come before the shifts because a byte promotes to signed int, where a top byte of 128
// or more shifted by 24 would not fit.
std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// data_bytes counts what is present in the bytes given to parse, which can be less than the chunk
// claims; data_offset is from the start of the file.
struct Parsed {
    WavInfo info;
    std::size_t data_offset = 0;
    std::size_t data_bytes = 0;
};

// Walks the RIFF chunks for "fmt " and "data".
Parsed parse(const std::vector<unsigned char>& bytes, const std::filesystem::path& path) {
    auto fail = [&](const std::string& why) { return WavError(path.string() + ": " + why); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw fail("not a WAV file");
    Parsed out;
    bool have_fmt = false;
    bool have_data = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const unsigned char* chunk = bytes.data() + at;
        const std::size_t size = u32(chunk + 4);
        const std::size_t body = at + 8;
        // Comparing with what is left, rather than adding size to body, cannot overflow, and the
        // loop condition guarantees that body is within the bytes. A cut-off data chunk is also
        // what read_wav_info meets when it passes only the first 4096 bytes.
        if (size > bytes.size() - body) {
            // A writer cut off before it closed leaves a too-large data size: keep what is there.
            if (std::memcmp(chunk, "data", 4) != 0) throw fail("a chunk runs past the end");
        }
        const std::size_t available = std::min(size, bytes.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16) throw fail("short format chunk");
            const unsigned char* f = bytes.data() + body;
            std::uint16_t format = u16(f);
            out.info.channels = u16(f + 2);
            out.info.sample_rate = static_cast<int>(u32(f + 4));
            out.info.bits = u16(f + 14);
            if (format == 0xFFFE && available >= 26) format = u16(f + 24); // extensible
            if (format == 1 && out.info.bits == 16) {
                out.info.is_float = false;
            } else if (format == 3 && out.info.bits == 32) {
                out.info.is_float = true;
            } else {
                throw fail("only 16-bit PCM and 32-bit float are read");
            }
            if (out.info.channels < 1 || out.info.channels > 2)
                throw fail("only mono and stereo are read");
            if (out.info.sample_rate < 1000 || out.info.sample_rate > 384000)
                throw fail("sample rate out of range");
            have_fmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            out.data_offset = body;
            out.data_bytes = available;
            have_data = true;
        }
        // Chunks are padded to an even length: a 5-byte body takes 6.
        at = body + available + (available & 1);
        if (have_fmt && have_data) break;
    }
    if (!have_fmt) throw fail("no format chunk");
    if (!have_data) throw fail("no data chunk");
    // Between 2 and 8 by now, so it cannot be zero. The division drops a trailing partial frame:
    // 1001 bytes of 16-bit stereo are 250 frames.
    const std::size_t frame_bytes =
        static_cast<std::size_t>(out.info.channels) * static_cast<std::size_t>(out.info.bits / 8);
    out.info.frames = out.data_bytes / frame_bytes;
    return out;
}

std::vector<unsigned char> slurp(const std::filesystem::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WavError(path.string() + ": cannot be read");
    std::vector<unsigned char> bytes;
    if (limit == 0) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        bytes.resize(limit);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

} // namespace

WavInfo read_wav_info(const std::filesystem::path& path) {
    // The header and the chunks before the samples fit in the first few hundred bytes of
    // our files; the data size is taken from the file's length when the chunk claims more.
    std::vector<unsigned char> head = slurp(path, 4096);
    std::error_code ec;
    const auto file_size = std::filesystem::file_size(path, ec);
    Parsed p;
    try {
        p = parse(head, path);
    } catch (const WavError&) {
        // When the head already held the whole file, reading again would only fail the same way.
        if (ec || file_size <= head.size()) throw;
        head = slurp(path, 0); // a long chunk before the samples: read it all
        p = parse(head, path);
    }
    if (!ec && file_size > p.data_offset) {
        // parse saw at most the head, so its frame count may be short. The claimed size sits in
        // the four bytes before the samples; with samples at 44 in a 96044-byte file of 16-bit
        // stereo, a larger claim is cut to 96000 bytes, which is 24000 frames.
        const std::uint32_t claimed = u32(head.data() + p.data_offset - 4);
        const std::size_t present = static_cast<std::size_t>(file_size) - p.data_offset;
        const std::size_t bytes = std::min<std::size_t>(claimed, present);
        const std::size_t frame_bytes =
            static_cast<std::size_t>(p.info.channels) * static_cast<std::size_t>(p.info.bits / 8);
        p.info.frames = bytes / frame_bytes;
    }
    return p.info;
}

PcmData read_wav(const std::filesystem::path& path) {
    const std::vector<unsigned char> bytes = slurp(path, 0);
    const Parsed p = parse(bytes, path);
    PcmData out;
    out.sample_rate = p.info.sample_rate;
    out.channels = p.info.channels;
    // Built from whole frames, so the loops below stay within the bytes that parse found.
    const std::size_t count = p.info.frames * static_cast<std::size_t>(p.info.channels);
    out.samples.resize(count);
    const unsigned char* d = bytes.data() + p.data_offset;
    if (p.info.is_float) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t bits = u32(d + 4 * i);
            float v;
            std::memcpy(&v, &bits, sizeof v);
            out.samples[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i)
            out.samples[i] = static_cast<std::int16_t>(u16(d + 2 * i)) / 32768.0f;
    }
    return out;
}

WavWriter::WavWriter(const std::filesystem::path& path, int sample_rate, int channels)
    : path_(path), sample_rate_(sample_rate), channels_(channels) {
    // Checked before the file is opened, because "wb" empties a file that already exists.
    if (channels < 1 || channels > 2 || sample_rate < 1000)
        throw WavError(path.string() + ": unsupported format");
    file_ = std::fopen(path.string().c_str(), "wb");
    if (!file_)
        throw WavError(path.string() + ": cannot be written (" + std::strerror(errno) + ")");
    write_header();
}

WavWriter::~WavWriter() {
    // An exception leaving a destructor would end the program.
    try {
        close();
    } catch (const WavError&) {
        // Only a writer nobody closed gets here; closing it is what reports a failed write.
    }
}

// Runs once with zero frames when the writer opens and again from close(); the second run replaces
// the same 44 bytes, so the samples after them stay as they are.
void WavWriter::write_header() {
    std::array<unsigned char, 44> h{};
    const std::uint64_t data = frames_ * static_cast<std::uint64_t>(channels_) * 2;
    const auto data32 = static_cast<std::uint32_t>(std::min<std::uint64_t>(data, 0xFFFFFFF0u));
    std::memcpy(h.data(), "RIFF", 4);
    put32(h.data() + 4, 36 + data32);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put32(h.data() + 16, 16);
    put16(h.data() + 20, 1);
    put16(h.data() + 22, static_cast<std::uint16_t>(channels_));
    put32(h.data() + 24, static_cast<std::uint32_t>(sample_rate_));
    put32(h.data() + 28, static_cast<std::uint32_t>(sample_rate_ * channels_ * 2));
    put16(h.data() + 32, static_cast<std::uint16_t>(channels_ * 2));
    put16(h.data() + 34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(h.data() + 40, data32);
    // The first header goes into the buffer at the start of the file; a failed write shows
    // with the samples after it.
    const bool first = std::ftell(file_) == 0;
    if ((!first && std::fseek(file_, 0, SEEK_SET) != 0) ||
        std::fwrite(h.data(), 1, h.size(), file_) != h.size() ||
        (!first && std::fseek(file_, 0, SEEK_END) != 0))
        fail();
}

void WavWriter::fail() {
    // fclose may change errno, so it is saved first. Clearing file_ is what makes later calls
    // return early and keeps the destructor from closing twice.
    const int code = errno;
    std::fclose(file_);
    file_ = nullptr;
    throw WavError(path_.string() + ": cannot be written (" + std::strerror(code) + ")");
}

void WavWriter::write(std::span<const float> interleaved) {
    if (!file_) return;
    buffer_.resize(interleaved.size() * 2);
    for (std::size_t i = 0; i < interleaved.size(); ++i) {
        const float v = std::isfinite(interleaved[i]) ? std::clamp(interleaved[i], -1.0f, 1.0f) : 0;
        // 1.0 becomes 32767 and -1.0 becomes -32767, so the scale is symmetric; the reader divides
        // by 32768 instead, so that -32768 reads as exactly -1.
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
        put16(buffer_.data() + 2 * i, static_cast<std::uint16_t>(s));
    }
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) fail();
    // Counted only after the bytes were accepted, for the header's sizes. Expects whole frames,
    // since a stray sample would be written but not counted.
    frames_ += interleaved.size() / static_cast<std::size_t>(channels_);
}

void WavWriter::close() {
    if (!file_) return;
    write_header();
    // The last buffered bytes reach the file here: a full disk may only show now.
    if (std::fflush(file_) != 0) fail();
    const int closed = std::fclose(file_);
    // fclose lets go of the stream even when it fails, so file_ is cleared before the throw.
    file_ = nullptr;
    if (closed != 0)
        throw WavError(path_.string() + ": cannot be written (" + std::strerror(errno) + ")");
}

void write_wav(const std::filesystem::path& path, const PcmData& data) {
    WavWriter w(path, data.sample_rate, data.channels);
    w.write(data.samples);
    // Closed here rather than by the destructor, which would swallow a failed write.
    w.close();
}

} // namespace furrow
