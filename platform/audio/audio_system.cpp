/*
 * Turns the playing sources into mixed samples once a frame. start() opens a mixer voice and notes
 * its source in playing_; each frame mix_frame works out every voice's settings afresh from its
 * source and the listener, mixes the samples due for the elapsed real time, and then forgets the
 * voices that have ended. Stopping acts on the mixer alone, and the entry in playing_ goes at the
 * end of the next mix.
 */
#include "platform/audio/audio_system.h"

#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace furrow {
namespace {

// How far to one side a source beside the listener is panned: never all the way,
// so a sound on the left is still heard a little on the right, as with two ears.
constexpr float pan_width = 0.7f;

} // namespace

AudioSystem::AudioSystem(Engine& engine)
    : engine_(engine), last_time_(engine.time().real_time_precise()) {}

void AudioSystem::add_sink(AudioSink* sink) {
    if (sink && std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end())
        sinks_.push_back(sink);
}

void AudioSystem::remove_sink(AudioSink* sink) {
    std::erase(sinks_, sink);
}

VoiceMixer::VoiceId AudioSystem::start(AudioSource& source, AudioClip& clip, float volume_scale,
                                       bool main) {
    Playing p{0, Ref<AudioSource>(&source), volume_scale, main};
    // A voice can start between mixes, so the ear is located now; otherwise its first settings
    // would use the place of an earlier frame.
    if (source.spatial_blend > 0) find_ear();
    VoiceSettings s = settings_for(source, p);
    if (main) s.paused = false; // play() always sounds, even on a paused source
    if (auto data = clip.data()) {
        p.voice = mixer_.start(std::move(data), s);
    } else {
        p.voice = mixer_.start_silent(clip.length, s);
    }
    // Voice 0 means that none was started, so there is nothing to follow.
    if (p.voice) playing_.push_back(p);
    return p.voice;
}

void AudioSystem::stop_all_of(const AudioSource& source) {
    for (const Playing& p : playing_)
        if (p.source.get() == &source) mixer_.stop(p.voice);
}

void AudioSystem::find_ear() {
    GameObject* camera = camera_ear_.get();
    // The camera is kept between calls and looked up again when it is gone or inactive. With no
    // main camera the ear sits at the origin, unrotated.
    if (!camera || !camera->active_in_hierarchy()) {
        Camera* main = Camera::main(engine_);
        camera = main ? &main->game_object() : nullptr;
        camera_ear_.reset(camera);
    }
    ear_position_ = camera ? camera->position() : Vec3{};
    ear_rotation_ = camera ? camera->rotation() : Quat::identity();
}

VoiceSettings AudioSystem::settings_for(const AudioSource& source, const Playing& p) const {
    VoiceSettings s;
    s.pitch = source.pitch;
    // Only the source's own clip loops; a one-shot on a looping source still ends.
    s.loop = p.main && source.loop;
    s.paused = engine_.application_paused();
    float gain = source.audible_volume() * std::max(0.0f, p.volume_scale);
    float pan = 0;
    const float blend = clamp01(source.spatial_blend);
    if (blend > 0) {
        const Vec3 offset = source.game_object().position() - ear_position_;
        const float distance = offset.length();
        const float near = std::max(source.min_distance, 0.01f);
        const float far = std::max(source.max_distance, near);
        // Inverse distance: half as loud at twice the distance past `near`.
        const float falloff = distance <= near ? 1.0f : near / std::min(distance, far);
        // The blend mixes the flat and the distance-based level: with near 1, distance 4 and blend
        // 0.5, the falloff is 0.25 and the gain is multiplied by 0.625.
        gain *= 1 - blend + blend * falloff;
        // At the listener's own position there is no direction to divide out, so the sound stays
        // centred.
        if (distance > 1e-4f) {
            const Vec3 local = ear_rotation_.inverse() * offset;
            pan = std::clamp(local.x / distance, -1.0f, 1.0f) * pan_width * blend;
        }
    }
    // Equal power: a centred sound has gain 1 in each ear.
    const float angle = (pan + 1) * std::numbers::pi_v<float> / 4;
    // A source fully to the right with blend 1 has pan 0.7, which gives about 0.33 on the left and
    // 1.38 on the right.
    s.gain_left = gain * std::cos(angle) * std::numbers::sqrt2_v<float>;
    s.gain_right = gain * std::sin(angle) * std::numbers::sqrt2_v<float>;
    return s;
}

void AudioSystem::mix_frame(double seconds) {
    if (!(seconds > 0)) return;
    carry_ += seconds * mix_rate;
    // A whisker of tolerance, so 1/60 s is 800 samples and not 799 with 0.99999 carried.
    const double whole = std::floor(carry_ + 1e-6);
    // The tolerance can round up past what was carried, which would leave a tiny negative rest. At
    // 144 frames a second, 333.33 samples fall due each time, so every third frame mixes 334.
    carry_ = std::max(0.0, carry_ - whole);
    const auto frames = static_cast<std::size_t>(whole);

    bool spatial = false;
    for (const Playing& p : playing_)
        if (const AudioSource* s = p.source.get(); s && s->spatial_blend > 0) spatial = true;
    if (spatial) find_ear();
    for (const Playing& p : playing_) {
        if (const AudioSource* s = p.source.get()) {
            // Refreshed every frame, so changes to volume, pitch, position or pause reach voices
            // that are already sounding.
            mixer_.set(p.voice, settings_for(*s, p));
        } else {
            mixer_.stop(p.voice); // its object went
        }
    }
    if (frames > 0) {
        if (sinks_.empty()) {
            // Without a sink the voices still move on, so clips end and time() advances as they
            // would with sound.
            mixer_.advance(frames);
        } else {
            buffer_.resize(frames * mix_channels);
            mixer_.mix(buffer_);
            for (AudioSink* sink : sinks_)
                sink->write(buffer_);
        }
        frames_mixed_ += frames;
    }
    std::erase_if(playing_, [&](const Playing& p) { return !mixer_.playing(p.voice); });
}

void AudioSystem::run(FramePhase) {
    const double now = engine_.time().real_time_precise();
    mix_frame(now - last_time_);
    last_time_ = now;
}

} // namespace furrow
