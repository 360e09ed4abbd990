// Sound: clips, sources on scene objects and the listener. Sources hand their
// voices to the audio system's mixer, which makes the sound a frame at a time.
#pragma once

#include "platform/audio/wav.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace furrow {

// A sound: samples from a file (read on first use) or given by code. A clip
// known only by its length (made by a test) plays silently for that long.
class AudioClip : public Asset {
public:
    float length = 1; // seconds; the data's own length once the clip has data

    // Reads the file's header now, for the length; the samples come on first use.
    // Throws WavError when the file is missing or not a WAV we read.
    void set_file(std::filesystem::path file);
    void set_data(std::shared_ptr<const PcmData> data);
    const std::filesystem::path& file() const { return file_; }
    // The samples; empty when the clip has none or its file went bad since
    // (logged once).
    std::shared_ptr<const PcmData> data() const;
    // Reads the samples now (when a scene starts), so the clip's first play
    // does not read its file in the middle of a frame.
    void preload() const { data(); }

    // Where the build put the game's generated sounds.
    static std::filesystem::path sound_dir();
    // The generated file of a clip's name: "thunder near" is thunder_near.wav.
    static std::filesystem::path generated_file(std::string_view name);

    // A clip named after a generated sound takes its file.
    void on_named() override;

private:
    std::filesystem::path file_;
    mutable std::shared_ptr<const PcmData> data_;
    mutable bool load_failed_ = false;
};

// The ear of the scene: one global volume for every source, and where it
// listens from (the main camera unless told otherwise).
class AudioListener : public EngineSystem {
public:
    explicit AudioListener(Engine&) {}
    static AudioListener& of(Engine& engine) { return engine.system<AudioListener>(); }

    float volume() const { return volume_; }
    void set_volume(float volume); // clamped to 0..1
    // The player's mix: music sources and every other sound apart, each 0..1, under volume().
    float music_volume() const { return music_volume_; }
    float effects_volume() const { return effects_volume_; }
    void set_music_volume(float v) { music_volume_ = std::clamp(v, 0.0f, 1.0f); }
    void set_effects_volume(float v) { effects_volume_ = std::clamp(v, 0.0f, 1.0f); }

private:
    float volume_ = 1;
    float music_volume_ = 1;
    float effects_volume_ = 1;
};

// The latest one-shots of a source, oldest first: a ring of a fixed size whose
// room is made with the source, so playing one never allocates.
template <class Shot, std::size_t Capacity> class ShotHistory {
public:
    ShotHistory() { shots_.reserve(Capacity); }
    std::size_t size() const { return shots_.size(); }
    bool empty() const { return shots_.empty(); }
    const Shot& operator[](std::size_t i) const { return shots_[(oldest_ + i) % shots_.size()]; }
    const Shot& front() const { return (*this)[0]; }
    const Shot& back() const { return (*this)[size() - 1]; }
    void push(Shot shot) {
        if (shots_.size() < Capacity) {
            shots_.push_back(std::move(shot));
            return;
        }
        shots_[oldest_] = std::move(shot);
        oldest_ = (oldest_ + 1) % Capacity;
    }

    class iterator {
    public:
        using value_type = Shot;
        using difference_type = std::ptrdiff_t;
        iterator(const ShotHistory* h, std::size_t i) : h_(h), i_(i) {}
        const Shot& operator*() const { return (*h_)[i_]; }
        const Shot* operator->() const { return &(*h_)[i_]; }
        iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const iterator& other) const { return i_ == other.i_; }

    private:
        const ShotHistory* h_;
        std::size_t i_;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

private:
    std::vector<Shot> shots_;
    std::size_t oldest_ = 0;
};

class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    float volume = 1;
    float pitch = 1; // playback speed of every clip it plays; 2 is an octave up
    bool loop = false;
    bool play_on_awake = true;
    bool mute = false;
    bool music = false; // the music's volume setting governs it, not the effects' one
    // 0: heard the same wherever it is (music, clicks); 1: a sound in the world,
    // quieter with distance from the listener and panned to its side.
    float spatial_blend = 0;
    float min_distance = 1;   // full volume up to here, in world units
    float max_distance = 500; // no quieter beyond here

    // Plays the clip from its start: for its length (in real time, divided by
    // the pitch), for ever when looping, or until stop().
    void play();
    // Stops the clip and every one-shot still sounding.
    void stop();
    bool is_playing() const;
    // How loud it comes out before distance: its volume times the listener's, 0 when muted.
    float audible_volume() const;
    // Seconds into the clip that is sounding, 0 when stopped.
    float time() const;

    // Plays a clip once over whatever is sounding; does not change `clip`
    // or is_playing().
    void play_one_shot(AudioClip* clip, float volume_scale = 1);
    struct OneShot {
        Ref<AudioClip> clip;
        float volume_scale = 1;
        double real_time = 0;
    };
    static constexpr std::size_t one_shot_history = 256;
    using OneShots = ShotHistory<OneShot, one_shot_history>;
    // The latest one-shots, oldest first (the last 256, so a long walk does not grow it).
    const OneShots& one_shots() const { return one_shots_; }
    int play_count() const { return plays_; } // calls of play()

    void OnEnable() override;
    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    std::uint64_t voice_ = 0; // the mixer's voice of `clip`
    int plays_ = 0;
    OneShots one_shots_;
};

} // namespace furrow
