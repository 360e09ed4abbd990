// The engine's hum: a looping clip whose pitch climbs with road speed and the
// throttle, and which grows louder as the engine works.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

namespace furrow {

class VehicleController;

// Sits beside a VehicleController. Every frame it sets its source's pitch and
// volume from the vehicle's speed (against its top speed) and throttle, easing
// towards them as an engine spins up and down rather than jumping.
class EngineSound : public Component {
public:
    Ref<AudioSource> source;     // empty: the audio source on this object
    float idle_pitch = 0.8f;     // standing, no throttle
    float top_pitch = 1.8f;      // at the vehicle's top speed
    float throttle_pitch = 0.2f; // added at full throttle
    float idle_volume = 0.45f;
    float full_volume = 1.0f; // at full throttle or top speed
    float response = 6.0f;    // how fast it follows, per second

    void Start() override;
    void LateUpdate() override;
    void declare(Declaration& d) override;

    // What the sound would settle on at this speed fraction (0..1) and throttle (0..1).
    float target_pitch(float speed, float throttle) const;
    float target_volume(float speed, float throttle) const;

private:
    AudioSource* audio() const;
    float pitch_ = 0;
    float volume_ = 0;
};

} // namespace furrow
