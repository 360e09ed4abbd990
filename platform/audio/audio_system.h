// The audio system: keeps the mixer, starts and follows the voices of the
// scene's sources, and once a frame mixes that frame's share of samples
// (frame time × 48000, the fraction carried to the next frame) into the sinks.
// Headless there is no sink but a WAV file when asked for; in the window the
// sound device is one more sink.
#pragma once

#include "platform/audio/audio.h"
#include "platform/audio/voice_mixer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace furrow {

// Where mixed sound goes: 48 kHz stereo float, interleaved, a frame's worth at a time.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void write(std::span<const float> interleaved) = 0;
};

// Writes everything mixed into a 16-bit WAV file (`--audio-out`).
class WavFileSink : public AudioSink {
public:
    explicit WavFileSink(const std::filesystem::path& path)
        : writer_(path, mix_rate, mix_channels) {}
    // A write that fails ends the file and is kept to report: the frame goes on.
    void write(std::span<const float> interleaved) override {
        if (error_.empty()) guard([&] { writer_.write(interleaved); });
    }
    void close() {
        guard([&] { writer_.close(); });
    }
    // Why the file could not be written; empty while every write went through.
    const std::string& error() const { return error_; }

private:
    template <class F> void guard(F&& f) {
        try {
            f();
        } catch (const WavError& e) {
            if (error_.empty()) error_ = e.what();
        }
    }
    WavWriter writer_;
    std::string error_;
};

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(Engine& engine);
    static AudioSystem& of(Engine& engine) { return engine.system<AudioSystem>(); }

    // Not owned; a sink must be removed before it goes.
    void add_sink(AudioSink* sink);
    void remove_sink(AudioSink* sink);

    // The voices of sources. `main` marks the source's clip (as against a one-shot).
    VoiceMixer::VoiceId start(AudioSource& source, AudioClip& clip, float volume_scale, bool main);
    void stop(VoiceMixer::VoiceId voice) { mixer_.stop(voice); }
    // Every voice of this source, one-shots included.
    void stop_all_of(const AudioSource& source);
    bool playing(VoiceMixer::VoiceId voice) const { return mixer_.playing(voice); }
    double position(VoiceMixer::VoiceId voice) const { return mixer_.position(voice); }

    // The frame's mix: settings from the sources and the listener, then the samples.
    void mix_frame(double seconds);
    std::uint64_t frames_mixed() const { return frames_mixed_; }
    const VoiceMixer& mixer() const { return mixer_; }

    // Mixes once a frame in the present phase, beside the render back-end.
    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::present, 10}};
        return slots;
    }
    void run(FramePhase) override;

private:
    struct Playing {
        VoiceMixer::VoiceId voice;
        Ref<AudioSource> source;
        float volume_scale;
        bool main;
    };
    VoiceSettings settings_for(const AudioSource& source, const Playing& p) const;
    void find_ear();

    Engine& engine_;
    VoiceMixer mixer_;
    std::vector<Playing> playing_;
    std::vector<AudioSink*> sinks_;
    std::vector<float> buffer_;
    double last_time_; // real time at the last mix
    double carry_ = 0; // the part of a sample the last frames owed
    std::uint64_t frames_mixed_ = 0;
    Ref<GameObject> camera_ear_; // the main camera's object, looked up again when it goes
    Vec3 ear_position_{};
    Quat ear_rotation_{};
};

} // namespace furrow
