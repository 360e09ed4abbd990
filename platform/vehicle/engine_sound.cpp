/*
 * Turns a vehicle's speed and throttle into the pitch and volume of an audio source. Start sets
 * both to idle; each LateUpdate then computes new targets, moves pitch_ and volume_ part of the
 * way and writes them to the source. With no VehicleController on the object both inputs stay 0,
 * so the sound settles at idle.
 */
#include "platform/vehicle/engine_sound.h"

#include "platform/core/math.h"
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

namespace furrow {

FURROW_COMPONENT(EngineSound);

void EngineSound::declare(Declaration& d) {
    d.field("source", source)
        .field("idle_pitch", idle_pitch)
        .field("top_pitch", top_pitch)
        .field("throttle_pitch", throttle_pitch)
        .field("idle_volume", idle_volume)
        .field("full_volume", full_volume)
        .field("response", response);
}

AudioSource* EngineSound::audio() const {
    if (AudioSource* s = source.get()) return s;
    return get_component<AudioSource>();
}

float EngineSound::target_pitch(float speed, float throttle) const {
    // The shares add up: at top speed and full throttle the defaults give 1.8 + 0.2 = 2.0, above
    // top_pitch.
    return idle_pitch + (top_pitch - idle_pitch) * clamp01(speed) +
           throttle_pitch * clamp01(throttle);
}

float EngineSound::target_volume(float speed, float throttle) const {
    // The larger input counts, not the sum: speed 0.5 with throttle 0.2 gives 0.45 + 0.55 * 0.5 =
    // 0.725.
    return idle_volume + (full_volume - idle_volume) * std::max(clamp01(speed), clamp01(throttle));
}

void EngineSound::Start() {
    pitch_ = target_pitch(0, 0);
    volume_ = target_volume(0, 0);
    if (AudioSource* s = audio()) {
        s->pitch = pitch_;
        s->volume = volume_;
    }
}

void EngineSound::LateUpdate() {
    AudioSource* s = audio();
    if (!s) return;
    float speed = 0, throttle = 0;
    if (const auto* vehicle = get_component<VehicleController>()) {
        speed = vehicle->max_speed > 0 ? std::fabs(vehicle->speed_kmh()) / vehicle->max_speed : 0;
        throttle = std::fabs(vehicle->throttle());
    }
    if (!std::isfinite(speed)) speed = 0;
    if (!std::isfinite(throttle)) throttle = 0;
    // Frame rate does not change the easing: at response 6, one 0.1 s frame closes 45% of the gap,
    // as do two of 0.05 s.
    const float ease = 1 - std::exp(-response * engine().time().delta_time());
    pitch_ += (target_pitch(speed, throttle) - pitch_) * ease;
    volume_ += (target_volume(speed, throttle) - volume_) * ease;
    // One bad frame must not silence the engine for good: start again from idle.
    if (!std::isfinite(pitch_) || !std::isfinite(volume_)) {
        pitch_ = target_pitch(0, 0);
        volume_ = target_volume(0, 0);
    }
    s->pitch = pitch_;
    s->volume = volume_;
    // The engine runs whenever this does: a hum something stopped starts again.
    if (s->loop && s->clip && !s->is_playing()) s->play();
}

} // namespace furrow
