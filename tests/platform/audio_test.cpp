// Audio: how long sources play, one-shots, the listener's volume, WAV files,
// and what the audio system mixes from the scene's sources.
#include "platform/audio/audio.h"

#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/sound_analysis.h"

#include <cmath>
#include <fstream>
#include <numbers>

namespace furrow::testing {
namespace {

// The tests step an engine frame by frame and check sound at three levels: what a source says
// about itself, the samples the mixer hands to a sink, and WAV files on disk. AudioTest makes
// clips that have only a length, which is enough for play state. AudioMixTest adds clips with real
// samples and a Capture sink, then measures level, pitch and start in what was captured. The mix
// is interleaved stereo at 48000 frames a second, so one engine frame at 60 Hz yields 800 sample
// frames.
class AudioTest : public EngineTest {
protected:
    AudioClip* clip(std::string name, float length) {
        AudioClip* c = engine.assets().get_or_create<AudioClip>(name);
        c->length = length;
        return c;
    }
    AudioSource* source(AudioClip* c, bool play_on_awake = false) {
        GameObject* o = make("Speaker");
        o->set_active(false); // set up before it wakes
        auto* s = o->add_component<AudioSource>();
        s->clip = c;
        s->play_on_awake = play_on_awake;
        // Activating wakes the source, so with play_on_awake it starts here, with its clip already
        // set.
        o->set_active(true);
        return s;
    }
};

TEST_F(AudioTest, PlayLastsTheClipLengthInRealTimeEvenWhilePaused) {
    AudioSource* s = source(clip("horn", 0.5f));
    EXPECT_FALSE(s->is_playing());
    s->play();
    engine.time().set_time_scale(0); // game paused: the sound goes on
    // 0.4 s falls short of the 0.5 s clip and the next 0.2 s passes its end, so neither check sits
    // on the exact frame where the sound stops.
    seconds(0.4);
    EXPECT_TRUE(s->is_playing());
    seconds(0.2);
    EXPECT_FALSE(s->is_playing());
}

TEST_F(AudioTest, LoopPlaysUntilStoppedOrDisabled) {
    AudioSource* s = source(clip("music", 1), true); // plays on awake
    // Set after the source was activated, so looping has to be read while it plays. Three seconds
    // is three times the clip's length.
    s->loop = true;
    seconds(3);
    EXPECT_TRUE(s->is_playing());
    s->stop();
    EXPECT_FALSE(s->is_playing());
    // Played again so that the next check sees deactivation stop it, not the stop() above.
    s->play();
    s->game_object().set_active(false);
    EXPECT_FALSE(s->is_playing());
}

TEST_F(AudioTest, OneShotsAreRecordedAndLeaveTheMainClipAlone) {
    AudioClip* music = clip("music", 10);
    AudioSource* s = source(music);
    s->play();
    s->play_one_shot(clip("thunder1", 2));
    s->play_one_shot(clip("thunder2", 2), 0.5f);
    s->play_one_shot(nullptr); // an empty clip slot plays nothing
    // Two entries from three calls, as the null clip is not recorded. ASSERT guards the indexing
    // below.
    ASSERT_EQ(s->one_shots().size(), 2u);
    EXPECT_EQ(s->one_shots()[1].clip->name(), "thunder2");
    EXPECT_FLOAT_EQ(s->one_shots()[1].volume_scale, 0.5f);
    EXPECT_EQ(s->clip.get(), music);
    EXPECT_TRUE(s->is_playing());
}

TEST_F(AudioTest, ListenerVolumeIsClampedAndScalesEverySource) {
    AudioSource* s = source(clip("music", 1));
    s->volume = 0.5f;
    AudioListener& listener = AudioListener::of(engine);
    // For example, 2.0 is kept as 1.0, so the source at 0.5 is heard at 0.5; -1.0 is kept as 0 and
    // silences it.
    for (auto [given, kept] : {std::pair{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {2.0f, 1.0f}}) {
        listener.set_volume(given);
        EXPECT_FLOAT_EQ(listener.volume(), kept) << given;
        EXPECT_FLOAT_EQ(s->audible_volume(), 0.5f * kept) << given;
    }
    // The loop left the listener at 1, so the silence comes from mute alone.
    s->mute = true;
    EXPECT_FLOAT_EQ(s->audible_volume(), 0);
}

// Keeps what the system mixed, as a WAV file would.
struct Capture : AudioSink {
    void write(std::span<const float> frames) override {
        // Left and right samples alternate, so half the count is the number of sample frames.
        blocks.push_back(frames.size() / 2);
        samples.insert(samples.end(), frames.begin(), frames.end());
    }
    std::vector<std::size_t> blocks;
    std::vector<float> samples;
};

// A sine of amplitude 0.5 has an rms of about 0.354, which is what the level thresholds in the
// tests below are set against.
std::shared_ptr<const PcmData> tone(double freq, double seconds) {
    auto d = std::make_shared<PcmData>();
    for (int i = 0; i < static_cast<int>(seconds * 48000); ++i)
        d->samples.push_back(0.5f *
                             static_cast<float>(std::sin(2 * std::numbers::pi * freq * i / 48000)));
    return d;
}

class AudioMixTest : public AudioTest {
protected:
    AudioMixTest() { AudioSystem::of(engine).add_sink(&capture); }
    // The system was given a pointer to a member that is destroyed right after this body, so it
    // has to be taken back here.
    ~AudioMixTest() override { AudioSystem::of(engine).remove_sink(&capture); }

    AudioClip* tone_clip(std::string name, double freq, double seconds) {
        AudioClip* c = engine.assets().get_or_create<AudioClip>(name);
        c->set_data(tone(freq, seconds));
        return c;
    }
    // A source in the world at `where`, heard from a camera at the origin looking along +z.
    AudioSource* placed(AudioClip* c, Vec3 where) {
        if (!camera) {
            camera = make_with<Camera>("Camera");
            camera->game_object().set_tag("MainCamera");
        }
        AudioSource* s = source(c);
        s->spatial_blend = 1;
        // Full volume up to 2 m, and beyond that the level falls as 2 divided by the distance.
        s->min_distance = 2;
        s->game_object().set_position(where);
        return s;
    }

    Capture capture;
    Camera* camera = nullptr;
};

TEST_F(AudioMixTest, EachFrameMixesItsShareOfSamplesCarryingTheFraction) {
    frames(3);
    EXPECT_EQ(capture.blocks, (std::vector<std::size_t>{800, 800, 800}));
    // 1/144 s is 333 1/3 samples: the thirds add up, and a run stays exact.
    engine.clock() = Clock::virtual_clock(1.0 / 144);
    capture.blocks.clear();
    frames(144);
    // A single block cannot hold a third of a sample, so only the sum of three is fixed: 3 times
    // 333 1/3 is 1000.
    EXPECT_EQ(capture.blocks[0] + capture.blocks[1] + capture.blocks[2], 1000u);
    // The counter runs from the start and is not cleared with the capture: 3 blocks of 800, then
    // 144 frames that add up to one second.
    EXPECT_EQ(AudioSystem::of(engine).frames_mixed(), 2400u + 48000u);
}

TEST_F(AudioMixTest, SoundStartsInTheFrameItWasPlayedAndStopsWithStop) {
    AudioSource* s = source(tone_clip("a", 440, 5));
    frames(10);
    s->play();
    frames(10);
    s->stop();
    frames(10);
    // One value per sample frame, so indexes below count time: 10 engine frames are 8000 values.
    const auto out = mono(capture.samples);
    EXPECT_EQ(onset(out, 0), 8001u); // the sine's first sample is 0
    EXPECT_GT(rms(out, 8000, 8000), 0.3);
    // Stopped at 16000; 5 ms at 48000 a second is 240 samples, and everything after them must be
    // exactly zero.
    EXPECT_EQ(rms(out, 16000 + 240, 8000 - 240), 0); // after its 5 ms fade
}

TEST_F(AudioMixTest, PitchMutePauseAndTheListenerReachTheMix) {
    AudioSource* s = source(tone_clip("a", 440, 10));
    s->pitch = 1.5f;
    s->play();
    frames(30);
    const auto out = mono(capture.samples);
    // 440 times 1.5 is 660. If pitch were ignored the peak would be at 440, far outside the
    // tolerance.
    EXPECT_NEAR(dominant_frequency(out, 0, 12000, 300, 900, 5), 660, 5);

    struct Case {
        const char* what;
        std::function<void()> silence, restore;
    };
    AudioListener& listener = AudioListener::of(engine);
    const Case cases[] = {
        {"mute", [&] { s->mute = true; }, [&] { s->mute = false; }},
        {"volume 0", [&] { s->volume = 0; }, [&] { s->volume = 1; }},
        {"listener volume 0", [&] { listener.set_volume(0); }, [&] { listener.set_volume(1); }},
    };
    for (const Case& c : cases) {
        c.silence();
        frames(2); // the gain glides down over one frame
        capture.samples.clear();
        frames(5);
        EXPECT_EQ(peak(capture.samples), 0) << c.what;
        // Nothing calls play() again, so sound after this shows that the source kept running while
        // silent.
        c.restore();
        frames(2);
        capture.samples.clear();
        frames(5);
        EXPECT_GT(rms(capture.samples), 0.2) << c.what;
    }
}

TEST_F(AudioMixTest, AFarSourceIsQuieterAndASideSourcePansToThatSide) {
    AudioClip* c = tone_clip("a", 300, 10);
    AudioSource* s = placed(c, {0, 0, 2}); // at its full-volume distance
    s->play();
    frames(10);
    const double near = rms(mono(capture.samples), 1600);
    // Expected levels against the one at 2 m: 0.5 at 4 m, 0.25 at 8 m, and 2/500 at 1000 m, where
    // the distance is capped.
    for (float z : {4.0f, 8.0f, 1000.0f}) {
        s->game_object().set_position({0, 0, z});
        // Lets the gain settle at the new position before the capture is cleared and measured.
        frames(2);
        capture.samples.clear();
        frames(10);
        // Half as loud at twice the distance, and no quieter past maxDistance (500).
        EXPECT_NEAR(rms(mono(capture.samples)) / near, 2 / std::min(z, 500.0f), 0.01) << z;
    }
    s->game_object().set_position({-3, 0, 0}); // on the listener's left
    frames(2);
    capture.samples.clear();
    frames(10);
    EXPECT_GT(rms(channel(capture.samples, 0)), 3 * rms(channel(capture.samples, 1)));
    s->spatial_blend = 0; // a flat sound is heard the same everywhere
    frames(2);
    capture.samples.clear();
    frames(10);
    // The source is still at the left, yet the level matches the first one, which was taken at
    // full volume.
    EXPECT_NEAR(rms(mono(capture.samples)), near, 0.01);
}

TEST_F(AudioMixTest, OneShotsOverlapAndEndWithTheirSource) {
    AudioSource* s = source(nullptr);
    s->play_one_shot(tone_clip("a", 440, 1));
    s->play_one_shot(tone_clip("b", 660, 1), 0.5f);
    frames(10);
    EXPECT_EQ(AudioSystem::of(engine).mixer().voice_count(), 2u);
    // Only about a sixth of a second has passed, so the one-second tones would still be sounding;
    // the voices go because their source does.
    engine.destroy(&s->game_object());
    frames(2);
    EXPECT_EQ(AudioSystem::of(engine).mixer().voice_count(), 0u);
}

TEST(Wav, RoundTripAndHeaderLength) {
    const ScratchDir dir;
    const auto path = dir / "furrow-wav-test.wav";
    PcmData d;
    d.channels = 2;
    // Six samples over two channels make three frames.
    d.samples = {0.0f, 0.5f, -0.5f, 1.0f, 2.0f, -2.0f}; // beyond full scale is clamped
    write_wav(path, d);
    const WavInfo info = read_wav_info(path);
    EXPECT_EQ(info.frames, 3u);
    EXPECT_EQ(info.channels, 2);
    const PcmData back = read_wav(path);
    ASSERT_EQ(back.samples.size(), 6u);
    EXPECT_NEAR(back.samples[1], 0.5f, 1e-4f);
    EXPECT_NEAR(back.samples[4], 1.0f, 1e-4f);
    EXPECT_NEAR(back.samples[5], -1.0f, 1e-4f);

    // A clip's length is its data's, from the file's header.
    Engine engine;
    AudioClip* clip = engine.assets().get_or_create<AudioClip>("c");
    clip->set_file(path);
    // Counted in frames, not samples: 3/48000, where the six samples would give twice that.
    EXPECT_FLOAT_EQ(clip->length, 3.0f / 48000);
}

TEST(Wav, DamagedFilesAreRefusedWithTheirName) {
    const ScratchDir dir;
    const auto path = dir / "furrow-wav-bad.wav";
    // One file has no header at all, the other breaks off inside it. The explicit length of 16 is
    // needed because the text holds zero bytes, where a plain C string would end.
    for (const std::string& bytes :
         {std::string("not a wav at all"), std::string("RIFF\x10\0\0\0WAVEfmt ", 16)}) {
        std::ofstream(path, std::ios::binary) << bytes;
        try {
            read_wav(path);
            // Reached only if nothing was thrown. The try block is used because the test also
            // reads the message, which must name the file.
            ADD_FAILURE() << "read a damaged file";
        } catch (const WavError& e) {
            EXPECT_NE(std::string(e.what()).find("furrow-wav-bad.wav"), std::string::npos);
        }
    }
    std::filesystem::remove(path);
    EXPECT_THROW(read_wav_info(path), WavError); // missing
}

} // namespace
} // namespace furrow::testing
