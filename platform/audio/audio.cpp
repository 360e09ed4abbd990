#include "platform/audio/audio.h"

#include "platform/core/math.h"

#include <cmath>

namespace furrow {

FURROW_COMPONENT(AudioSource);

void AudioListener::set_volume(float volume) {
    volume_ = clamp01(volume);
}

void AudioSource::play() {
    ++plays_;
    AudioClip* c = clip.get();
    playing_ = c != nullptr;
    started_ = engine().time().real_time_precise();
    length_ = c ? c->length : 0;
}

void AudioSource::stop() {
    playing_ = false;
}

bool AudioSource::is_playing() const {
    if (!playing_) return false;
    if (loop) return true;
    return engine().time().real_time_precise() - started_ < length_;
}

float AudioSource::time() const {
    if (!is_playing()) return 0;
    const double elapsed = engine().time().real_time_precise() - started_;
    if (loop && length_ > 0) return static_cast<float>(std::fmod(elapsed, length_));
    return static_cast<float>(elapsed);
}

float AudioSource::audible_volume() const {
    if (mute) return 0;
    return clamp01(volume) * AudioListener::of(engine()).volume();
}

void AudioSource::play_one_shot(AudioClip* one, float volume_scale) {
    if (!one) return;
    one_shots_.push_back({Ref<AudioClip>(one), volume_scale, engine().time().real_time_precise()});
}

void AudioSource::OnEnable() {
    if (play_on_awake && clip) play();
}

void AudioSource::OnDisable() {
    stop();
}

void AudioSource::declare(Declaration& d) {
    d.field("clip", clip).field("volume", volume).field("loop", loop);
    d.field("playOnAwake", play_on_awake).field("mute", mute);
}

} // namespace furrow
