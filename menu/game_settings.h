// The settings panel's own rows beside the game's: music and effects volume, shadows, the
// resolution the 3D view is drawn at and the frames-per-second counter, kept in the store; the
// keyboard's bindings are applied with them.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <cstdint>
#include <string>

namespace furrow {

class GameSettings : public Component {
public:
    Ref<Text> musicValue;   // "80%"
    Ref<Text> effectsValue; // "100%"
    Ref<Text> shadowsValue; // "ON" / "OFF"
    Ref<Text> scaleValue;   // "100%" / "75%" / "50%"
    Ref<Text> fpsValue;     // "ON" / "OFF"
    Ref<Text> fps;          // the counter itself, shown while the setting is on; may be empty

    void Awake() override;
    void Start() override;
    void Update() override;
    void declare(Declaration& d) override;

    void MusicDown() { step_volume(true, -1); }
    void MusicUp() { step_volume(true, 1); }
    void EffectsDown() { step_volume(false, -1); }
    void EffectsUp() { step_volume(false, 1); }
    void ToggleShadows();
    void NextScale();
    void ToggleFps();

    // What the store holds, applied to the engine (every scene start does it).
    static void apply(Engine& engine);
    // Tenths of full volume, 0..10, as stored under `key`.
    static int volume_tenths(Engine& engine, std::string_view key);

private:
    void step_volume(bool music, int by);
    void show();
    float fps_ = 0; // smoothed
    // Whether the counter shows, as read from the store when its changes() stood at
    // `fps_read_at_`: a store read each frame costs more than the rest of the frame's scripts.
    bool fps_shown_ = false;
    const Store* fps_store_ = nullptr;
    std::uint64_t fps_read_at_ = 0;
};

} // namespace furrow
