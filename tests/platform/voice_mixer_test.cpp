// The mixer: pitch, loops, stopping, pausing and the limiter, heard in its output.
#include "platform/audio/voice_mixer.h"

#include "tests/support/sound_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace furrow::testing {
namespace {

std::shared_ptr<const PcmData> sine(double freq, double seconds, float amp = 0.5f) {
    auto d = std::make_shared<PcmData>();
    const auto n = static_cast<std::size_t>(seconds * mix_rate);
    for (std::size_t i = 0; i < n; ++i)
        d->samples.push_back(
            amp * static_cast<float>(std::sin(2 * std::numbers::pi * freq * i / mix_rate)));
    return d;
}

// Mixes `seconds` in blocks of a 60 fps frame, as the game does.
std::vector<float> run(VoiceMixer& m, double seconds) {
    std::vector<float> all, block(800 * 2);
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
        m.mix(block);
        all.insert(all.end(), block.begin(), block.end());
    }
    return all;
}

TEST(VoiceMixer, PitchChangesFrequencyAndLength) {
    for (float pitch : {0.5f, 1.0f, 2.0f}) {
        VoiceMixer m;
        VoiceSettings s;
        s.pitch = pitch;
        const VoiceMixer::VoiceId v = m.start(sine(1000, 0.5), s);
        const auto out = mono(run(m, 1.5));
        EXPECT_NEAR(dominant_frequency(out, 0, 4800, 200, 3000, 10), 1000 * pitch, 10) << pitch;
        // It lasts 0.5 s / pitch, then nothing.
        const auto end = static_cast<std::size_t>(0.5 / pitch * mix_rate);
        EXPECT_GT(rms(out, end - 2400, 2000), 0.2) << pitch;
        EXPECT_EQ(rms(out, end + 10, 4800), 0) << pitch;
        EXPECT_FALSE(m.playing(v));
        EXPECT_EQ(m.voice_count(), 0u);
    }
}

TEST(VoiceMixer, LoopRunsOnAcrossTheSeamUntilStopped) {
    // A 0.1 s clip that is a ramp: looping repeats it exactly, frame blocks or not.
    auto ramp = std::make_shared<PcmData>();
    for (int i = 0; i < 4800; ++i)
        ramp->samples.push_back(static_cast<float>(i) / 4800 * 0.5f);
    VoiceMixer m;
    VoiceSettings s;
    s.loop = true;
    const VoiceMixer::VoiceId v = m.start(ramp, s);
    const auto out = channel(run(m, 1), 0);
    for (std::size_t i : {100u, 4799u, 4800u, 4801u, 30000u, 47999u})
        EXPECT_FLOAT_EQ(out[i], ramp->samples[i % 4800]) << i;
    EXPECT_TRUE(m.playing(v));
    EXPECT_NEAR(m.position(v), 0.0, 1e-6); // 1 s is ten whole loops

    m.stop(v);
    EXPECT_FALSE(m.playing(v)); // at once, though it fades out over the next 5 ms
    const auto after = channel(run(m, 0.1), 0);
    EXPECT_EQ(rms(after, 240, 4000), 0);
    EXPECT_NEAR(after[120], ramp->samples[120] * 0.5f, 1e-6f); // faded, not cut
    EXPECT_EQ(m.voice_count(), 0u);

    // Stopped before it was ever mixed, nothing of it is heard (a source
    // restarted in the frame it woke).
    m.start(ramp, s);
    m.stop(m.start(sine(440, 1), s));
    EXPECT_EQ(channel(run(m, 0.1), 0)[2400], ramp->samples[2400]);
}

TEST(VoiceMixer, PauseHoldsThePlaceAndResumesFromIt) {
    VoiceMixer m;
    VoiceSettings s;
    const VoiceMixer::VoiceId v = m.start(sine(440, 2), s);
    run(m, 0.5);
    s.paused = true;
    m.set(v, s);
    const auto silent = run(m, 1);
    EXPECT_EQ(peak(silent), 0);
    EXPECT_NEAR(m.position(v), 0.5, 1e-9);
    s.paused = false;
    m.set(v, s);
    run(m, 1.4);
    EXPECT_TRUE(m.playing(v));
    run(m, 0.2);
    EXPECT_FALSE(m.playing(v));
}

TEST(VoiceMixer, GainsGlideAndPanPerEar) {
    VoiceMixer m;
    VoiceSettings s;
    s.gain_left = 1;
    s.gain_right = 0;
    const VoiceMixer::VoiceId v = m.start(sine(440, 1), s);
    auto block = run(m, 1.0 / 60);
    EXPECT_GT(rms(channel(block, 0)), 0.3);
    EXPECT_EQ(rms(channel(block, 1)), 0);
    // A jump in gain is spread over the next block, so there is no step in the wave.
    s.gain_left = 0;
    s.gain_right = 1;
    m.set(v, s);
    block = run(m, 1.0 / 60);
    const auto left = channel(block, 0), right = channel(block, 1);
    EXPECT_GT(rms(left, 0, 200), rms(left, 600, 200));
    EXPECT_LT(rms(right, 0, 200), rms(right, 600, 200));
}

TEST(VoiceMixer, LimiterKeepsASumOfLoudVoicesInsideFullScale) {
    VoiceMixer m;
    for (int i = 0; i < 8; ++i)
        m.start(sine(200 + 30 * i, 1, 0.9f), {});
    const auto loud = run(m, 1);
    EXPECT_LE(peak(loud), 0.97f + 1e-6f);
    EXPECT_GT(rms(loud), 0.2);

    // A quiet mix passes untouched once the limiter has recovered.
    VoiceMixer quiet;
    auto clip = sine(440, 1, 0.3f);
    quiet.start(clip, {});
    const auto out = channel(run(quiet, 0.5), 0);
    EXPECT_FLOAT_EQ(quiet.limiter_gain(), 1.0f);
    EXPECT_FLOAT_EQ(out[1000], clip->samples[1000]);
}

TEST(VoiceMixer, SilentVoiceKeepsTimeAndStereoClipsKeepTheirSides) {
    VoiceMixer m;
    const VoiceMixer::VoiceId silent = m.start_silent(0.25, {});
    auto stereo = std::make_shared<PcmData>();
    stereo->channels = 2;
    for (int i = 0; i < 4800; ++i) {
        stereo->samples.push_back(0.25f); // left
        stereo->samples.push_back(-0.5f); // right
    }
    m.start(stereo, {});
    const auto out = run(m, 0.2);
    EXPECT_FLOAT_EQ(out[2000], 0.25f);
    EXPECT_FLOAT_EQ(out[2001], -0.5f);
    EXPECT_TRUE(m.playing(silent));
    run(m, 0.1);
    EXPECT_FALSE(m.playing(silent));
    EXPECT_EQ(m.start(nullptr, {}), 0u); // nothing to play is no voice
    EXPECT_EQ(m.start(std::make_shared<PcmData>(), {}), 0u);
}

} // namespace
} // namespace furrow::testing
