// Sound: clips, sources on scene objects and the listener's global volume.
// Headless nothing is heard, but what plays and for how long is real.
#pragma once

#include "platform/core/assets.h"
#include "platform/core/engine.h"

#include <vector>

namespace furrow {

class AudioClip : public Asset {
public:
    float length = 1; // seconds; scene clips are named, so tests set it
};

// The ear of the scene: one global volume for every source.
class AudioListener : public EngineSystem {
public:
    explicit AudioListener(Engine&) {}
    static AudioListener& of(Engine& engine) { return engine.system<AudioListener>(); }

    float volume() const { return volume_; }
    void set_volume(float volume); // clamped to 0..1
    bool paused() const { return paused_; }
    void set_paused(bool paused) { paused_ = paused; }

private:
    float volume_ = 1;
    bool paused_ = false;
};

class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool play_on_awake = true;
    bool mute = false;

    // Plays the clip from its start. Lasts the clip's length in real time,
    // for ever when looping, or until stop().
    void play();
    void stop();
    bool is_playing() const;
    // How loud it comes out: its volume times the listener's, 0 when muted.
    float audible_volume() const;
    // Seconds since play() of the clip that is sounding, 0 when stopped.
    float time() const;

    // Plays a clip once over whatever is sounding; does not change `clip`
    // or is_playing().
    void play_one_shot(AudioClip* clip, float volume_scale = 1);
    struct OneShot {
        Ref<AudioClip> clip;
        float volume_scale = 1;
        double real_time = 0;
    };
    const std::vector<OneShot>& one_shots() const { return one_shots_; }
    int play_count() const { return plays_; } // calls of play()

    void OnEnable() override;
    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    bool playing_ = false;
    double started_ = 0;
    float length_ = 0;
    int plays_ = 0;
    std::vector<OneShot> one_shots_;
};

} // namespace furrow
