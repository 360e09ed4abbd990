/*
 * Keeps a list of voices, each with a playhead counted in clip frames, and sums them into
 * interleaved stereo at the mix rate. Starting a voice checks its length, bounds the settings and
 * appends to the list, while set and stop only change state that render reads on the next mix or
 * advance. After rendering, both of those erase the voices marked as ended, and an erased voice's
 * id finds nothing from then on. mix finishes with a limiter whose gain carries over from one call
 * to the next.
 */
#include "platform/audio/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace furrow {
namespace {

constexpr int stop_fade_frames = mix_rate / 200; // 5 ms
constexpr float limiter_ceiling = 0.97f;
// The limiter lets go over about 60 ms once the peak has passed.
const float limiter_release = static_cast<float>(std::exp(-1.0 / (0.06 * mix_rate)));

float safe_gain(float g) {
    return std::isfinite(g) ? std::clamp(g, 0.0f, 4.0f) : 0.0f;
}

VoiceSettings sanitised(VoiceSettings s) {
    s.gain_left = safe_gain(s.gain_left);
    s.gain_right = safe_gain(s.gain_right);
    // The lower bound keeps the step through the clip above zero, so render can rely on the
    // playhead moving forward.
    s.pitch = std::isfinite(s.pitch) ? std::clamp(s.pitch, 0.01f, 8.0f) : 1.0f;
    return s;
}

} // namespace

VoiceMixer::VoiceId VoiceMixer::start(std::shared_ptr<const PcmData> clip,
                                      const VoiceSettings& settings, double offset) {
    if (!clip || clip->frames() == 0 || clip->channels < 1 || clip->channels > 2 ||
        clip->sample_rate <= 0)
        return 0;
    Voice v;
    v.rate = clip->sample_rate;
    v.length = static_cast<double>(clip->frames());
    v.clip = std::move(clip);
    v.settings = sanitised(settings);
    return add(std::move(v), offset);
}

VoiceMixer::VoiceId VoiceMixer::start_silent(double seconds, const VoiceSettings& settings) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    Voice v;
    v.length = seconds * mix_rate;
    v.settings = sanitised(settings);
    return add(std::move(v), 0);
}

VoiceMixer::VoiceId VoiceMixer::add(Voice v, double offset) {
    v.id = next_id_++;
    v.gain_left = v.settings.gain_left; // a new sound starts at once, no glide up
    v.gain_right = v.settings.gain_right;
    v.position = std::isfinite(offset) && offset > 0 ? offset * v.rate : 0.0;
    if (v.position >= v.length) {
        if (!v.settings.loop) return 0;
        v.position = std::fmod(v.position, v.length);
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

VoiceMixer::Voice* VoiceMixer::find(VoiceId id) {
    for (Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

const VoiceMixer::Voice* VoiceMixer::find(VoiceId id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return &v;
    return nullptr;
}

void VoiceMixer::set(VoiceId id, const VoiceSettings& settings) {
    Voice* v = find(id);
    // A voice that is fading keeps its settings, so a late pause cannot freeze the fade halfway.
    if (!v || v->ended || v->fade_left >= 0) return;
    v->settings = sanitised(settings);
    if (v->fresh) {
        v->gain_left = v->settings.gain_left;
        v->gain_right = v->settings.gain_right;
    }
}

void VoiceMixer::stop(VoiceId id) {
    Voice* v = find(id);
    if (!v || v->ended || v->fade_left >= 0) return;
    if (v->settings.paused || v->fresh) {
        v->ended = true; // nothing is sounding to fade
    } else {
        v->fade_left = stop_fade_frames;
    }
}

bool VoiceMixer::playing(VoiceId id) const {
    const Voice* v = find(id);
    return v && !v->ended && v->fade_left < 0;
}

double VoiceMixer::position(VoiceId id) const {
    const Voice* v = find(id);
    if (!v || v->ended) return 0;
    // render looks for the end only before it reads a frame, so between mixes the playhead can sit
    // at or past length; fmod keeps the answer below the clip's duration.
    return std::fmod(v->position, v->length) / v->rate;
}

void VoiceMixer::render(Voice& v, std::span<float> out, std::size_t frames) {
    // Leaving before fresh is cleared lets a voice that started paused still take new gains at
    // once.
    if (v.ended || v.settings.paused) return;
    v.fresh = false;
    const double end = v.length;
    // Clip frames per output frame: a 44100 Hz clip at pitch 2 moves 1.8375 frames each time.
    const double step = static_cast<double>(v.settings.pitch) * v.rate / mix_rate;

    if (out.empty() || !v.clip) {
        if (v.fade_left >= 0) {
            v.ended = true; // a fade of a few milliseconds ends within any frame
            return;
        }
        // With no samples to make, the whole block is one jump, which may cross a short loop
        // several times; fmod handles that where one subtraction would not.
        v.position += step * static_cast<double>(frames);
        if (v.position >= end) {
            if (v.settings.loop) {
                v.position = std::fmod(v.position, end);
            } else {
                v.ended = true;
            }
        }
        v.gain_left = v.settings.gain_left;
        v.gain_right = v.settings.gain_right;
        return;
    }

    const float from_l = v.gain_left;
    const float from_r = v.gain_right;
    const float to_l = v.settings.gain_left;
    const float to_r = v.settings.gain_right;
    const float per_frame = frames > 0 ? 1.0f / static_cast<float>(frames) : 0.0f;
    const std::size_t length = v.clip->frames();
    const float* data = v.clip->samples.data();
    const bool stereo = v.clip->channels == 2;
    for (std::size_t i = 0; i < frames; ++i) {
        if (v.position >= end) {
            if (!v.settings.loop) {
                v.ended = true;
                break;
            }
            v.position = std::fmod(v.position, end);
        }
        float fade = 1;
        if (v.fade_left >= 0) {
            // The fade factor runs from 240/240 down to 1/240, so the voice ends at the frame
            // where it would be zero.
            if (v.fade_left == 0) {
                v.ended = true;
                break;
            }
            fade = static_cast<float>(v.fade_left) / stop_fade_frames;
            --v.fade_left;
        }
        const auto at = static_cast<std::size_t>(v.position);
        const auto frac = static_cast<float>(v.position - static_cast<double>(at));
        std::size_t next = at + 1;
        // The neighbour for interpolation must stay inside the clip: after the last frame comes
        // frame 0 in a loop, otherwise the last frame again. Position 10.25 gives a quarter of the
        // way from frame 10 to 11.
        if (next >= length) next = v.settings.loop ? 0 : at;
        float left, right;
        if (stereo) {
            left = data[2 * at] + (data[2 * next] - data[2 * at]) * frac;
            right = data[2 * at + 1] + (data[2 * next + 1] - data[2 * at + 1]) * frac;
        } else {
            left = right = data[at] + (data[next] - data[at]) * frac;
        }
        // Counting from i + 1 lands the glide on the target at the block's last frame: with 480
        // frames t runs from 1/480 to 1, and the next block starts from there.
        const float t = static_cast<float>(i + 1) * per_frame;
        out[2 * i] += left * (from_l + (to_l - from_l) * t) * fade;
        out[2 * i + 1] += right * (from_r + (to_r - from_r) * t) * fade;
        v.position += step;
    }
    v.gain_left = to_l;
    v.gain_right = to_r;
}

void VoiceMixer::drop_ended() {
    std::erase_if(voices_, [](const Voice& v) { return v.ended; });
}

void VoiceMixer::mix(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    const std::size_t frames = out.size() / mix_channels;
    for (Voice& v : voices_)
        render(v, out, frames);
    drop_ended();
    // Limiter: an instant gain drop when a peak would pass the ceiling, a slow
    // recovery after, so loud moments duck together instead of clipping.
    float gain = limiter_gain_;
    for (std::size_t i = 0; i < frames; ++i) {
        float& l = out[2 * i];
        float& r = out[2 * i + 1];
        // An infinite sample would otherwise drive the gain to 0 and duck the blocks after this
        // one too.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        const float peak = std::max(std::fabs(l), std::fabs(r));
        // The distance to 1 shrinks by the same factor each frame: from a gain of 0.5 it takes
        // 2880 frames to climb to about 0.82.
        gain = 1.0f - (1.0f - gain) * limiter_release;
        if (peak * gain > limiter_ceiling) gain = limiter_ceiling / peak;
        l *= gain;
        r *= gain;
    }
    limiter_gain_ = gain;
}

void VoiceMixer::advance(std::size_t frames) {
    for (Voice& v : voices_)
        render(v, {}, frames);
    drop_ended();
}

} // namespace furrow
