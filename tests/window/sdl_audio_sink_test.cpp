// The sound device sink: with no real device (SDL's dummy driver) the game runs
// silently with one info line; with SDL's disk driver what is queued is played.
#include "platform/core/log.h"
#include "platform/window/sdl_audio_sink.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>
#include <unistd.h>
#include <vector>

namespace furrow::testing {
namespace {

TEST(SdlAudioSink, DummyDriverMeansSilenceAndOneInfoLine) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The capture has to exist before open() runs, or the line would be logged unseen. The count
    // is an ASSERT because the checks after it index the first line.
    LogCapture log;
    EXPECT_EQ(SdlAudioSink::open(), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::info);
    EXPECT_EQ(log.lines()[0].message,
              "sound: no sound device (the dummy audio driver); the game runs silently");
}

// On a machine with no sound card ALSA finds nothing: the terminal shows our one line,
// not ALSA's own error lines.
TEST(SdlAudioSink, AlsaWithoutACardPrintsNothingOfItsOwn) {
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CONFIG_PATH", "/dev/null", 1); // no card here, whatever the machine has
    const ScratchDir dir;
    const auto file = dir / "furrow-alsa-stderr.txt";
    std::fflush(stderr);
    const int saved = ::dup(2);
    std::FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(out);
    ::dup2(::fileno(out), 2);
    LogCapture log;
    auto sink = SdlAudioSink::open();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(out);
    ::unsetenv("ALSA_CONFIG_PATH");
    std::ifstream in(file);
    const std::string printed((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(file);
    EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
    if (!sink) {
        EXPECT_EQ(log.lines().size(), 1u) << "our one line";
    }
}

TEST(SdlAudioSink, QueuedFramesReachTheDevice) {
    const ScratchDir dir;
    const auto file = dir / "furrow-disk-audio.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    {
        auto sink = SdlAudioSink::open();
        ASSERT_NE(sink, nullptr);
        std::vector<float> frame(800 * 2);
        for (int f = 0; f < 10; ++f) {
            for (std::size_t i = 0; i < 800; ++i) {
                const float v = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 *
                                                                   (f * 800 + i) / 48000));
                frame[2 * i] = frame[2 * i + 1] = v;
            }
            sink->write(frame);
        }
        // The disk driver's thread drains the queue as fast as it can.
        for (int i = 0; i < 200 && std::filesystem::file_size(file) < 8000 * 8; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<float> played((std::filesystem::file_size(file)) / sizeof(float));
    in.read(reinterpret_cast<char*>(played.data()),
            static_cast<std::streamsize>(played.size() * sizeof(float)));
    float peak = 0;
    for (float v : played)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    std::filesystem::remove(file);
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace furrow::testing
