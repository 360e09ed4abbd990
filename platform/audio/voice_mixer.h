// The mixer: voices playing clips at a pitch and a gain per ear, summed into
// 48 kHz stereo float with a limiter, so many loud sounds at once never clip.
// No engine here: the audio system drives it once a frame.
#pragma once

#include "platform/audio/wav.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace furrow {

inline constexpr int mix_rate = 48000;
inline constexpr int mix_channels = 2;

struct VoiceSettings {
    float gain_left = 1;
    float gain_right = 1;
    float pitch = 1; // playback speed; 2 = an octave up and twice as fast
    bool loop = false;
    bool paused = false;
};

class VoiceMixer {
public:
    using VoiceId = std::uint64_t; // 0 is no voice

    // Starts `clip` from `offset` seconds in. An empty clip gives no voice (0).
    VoiceId start(std::shared_ptr<const PcmData> clip, const VoiceSettings& settings,
                  double offset = 0);
    // A voice that keeps time for `seconds` and makes no sound: a clip known
    // only by its length still plays for as long as it lasts.
    VoiceId start_silent(double seconds, const VoiceSettings& settings);
    // New settings for a voice; gains glide to the new values over the next mix
    // so a moving source does not crackle (a voice not mixed yet takes them at
    // once). Ignored once the voice has ended.
    void set(VoiceId id, const VoiceSettings& settings);
    // Ends a voice: it fades out over a few milliseconds rather than clicking.
    void stop(VoiceId id);
    bool playing(VoiceId id) const;
    double position(VoiceId id) const; // seconds into its clip; 0 when it has ended
    std::size_t voice_count() const { return voices_.size(); }

    // Mixes out.size() / 2 stereo frames, interleaved, and advances every voice.
    void mix(std::span<float> out);
    // Advances every voice as mix() would, without making the sound.
    void advance(std::size_t frames);

    // The limiter's gain after the last mix (1 = untouched).
    float limiter_gain() const { return limiter_gain_; }

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const PcmData> clip; // empty for a silent voice
        double rate = mix_rate;              // the clip's frames per second
        double length = 0;                   // in clip frames
        VoiceSettings settings;
        float gain_left = 1; // what the last mix ended on
        float gain_right = 1;
        double position = 0; // in clip frames
        int fade_left = -1;  // frames of the stop fade still to play; -1 while not stopping
        bool ended = false;
        bool fresh = true; // not mixed yet
    };
    VoiceId add(Voice v, double offset);
    Voice* find(VoiceId id);
    const Voice* find(VoiceId id) const;
    // Adds the voice into `out` (or only moves it on when out is empty).
    static void render(Voice& v, std::span<float> out, std::size_t frames);
    void drop_ended();

    std::vector<Voice> voices_;
    VoiceId next_id_ = 1;
    float limiter_gain_ = 1;
};

} // namespace furrow
