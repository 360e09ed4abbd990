/*
 * Carries the player's settings from the store to the audio, the renderer and the key bindings,
 * and shows them as text. The store holds the only lasting copy: a button's operation writes there
 * first, then apply() reads it back into the engine and show() refreshes the labels. The frame
 * counter is the exception, since Update reads its switch itself.
 */
#include "menu/game_settings.h"

#include "core/keys.h"
#include "menu/key_settings.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/store/store.h"

#include <algorithm>
#include <cmath>

namespace furrow {

FURROW_COMPONENT(GameSettings);

namespace {
// The store keeps an index into this list, so reordering it changes what saved settings mean.
constexpr float scales[] = {1.0f, 0.75f, 0.5f};
constexpr int scale_count = static_cast<int>(std::size(scales));

void set_text(const Ref<Text>& text, std::string value) {
    if (Text* t = text.get()) t->text = std::move(value);
}

int scale_index(Engine& engine) {
    // Clamped so that a stored number beyond the list still picks an entry.
    return std::clamp(engine.store().get(keys::render_scale), 0, scale_count - 1);
}
} // namespace

void GameSettings::declare(Declaration& d) {
    d.field("musicValue", musicValue)
        .field("effectsValue", effectsValue)
        .field("shadowsValue", shadowsValue)
        .field("scaleValue", scaleValue)
        .field("fpsValue", fpsValue)
        .field("fps", fps)
        .operation("MusicDown", &GameSettings::MusicDown)
        .operation("MusicUp", &GameSettings::MusicUp)
        .operation("EffectsDown", &GameSettings::EffectsDown)
        .operation("EffectsUp", &GameSettings::EffectsUp)
        .operation("ToggleShadows", &GameSettings::ToggleShadows)
        .operation("NextScale", &GameSettings::NextScale)
        .operation("ToggleFps", &GameSettings::ToggleFps);
}

int GameSettings::volume_tenths(Engine& engine, std::string_view key) {
    // Volume is stored as tenths plus one, which leaves 0 free to mean full volume: 1 is silence,
    // 8 is seven tenths and 11 is full.
    const int stored = engine.store().get(key);
    return stored <= 0 ? 10 : std::clamp(stored - 1, 0, 10);
}

void GameSettings::apply(Engine& engine) {
    AudioListener& ears = AudioListener::of(engine);
    ears.set_music_volume(static_cast<float>(volume_tenths(engine, keys::music_volume)) / 10);
    ears.set_effects_volume(static_cast<float>(volume_tenths(engine, keys::effects_volume)) / 10);
    QualitySettings& quality = QualitySettings::of(engine);
    // The key records that shadows are off, so any value but 1 leaves them on.
    quality.shadows = engine.store().get(keys::shadows_off) != 1;
    quality.render_scale = scales[scale_index(engine)];
    KeySettings::apply(engine);
}

// Before the rest of the scene wakes (the settings object comes first): a text naming the keys
// reads the stored bindings.
void GameSettings::Awake() {
    apply(engine());
}

void GameSettings::Start() {
    apply(engine());
    show();
}

void GameSettings::Update() {
    Text* counter = fps.get();
    if (!counter) return;
    const Store& store = engine().store();
    // Reads the switch again only when the store has changed or is a different one; otherwise the
    // last answer stands for this frame.
    if (&store != fps_store_ || store.changes() != fps_read_at_) {
        fps_shown_ = store.get(keys::show_fps) == 1;
        fps_store_ = &store;
        fps_read_at_ = store.changes();
    }
    const bool on = fps_shown_;
    counter->set_enabled(on);
    // Unscaled, so slowing or pausing game time does not distort the count.
    const float dt = engine().time().unscaled_delta_time();
    if (!on || dt <= 0) return;
    const float now = 1 / dt;
    // The first reading is taken whole, then each frame closes a tenth of the gap: at 60, a frame
    // worth 30 gives 57, which keeps the number steady enough to read.
    fps_ = fps_ <= 0 ? now : fps_ + (now - fps_) * 0.1f;
    counter->text = std::to_string(std::lround(fps_)) + " FPS";
}

void GameSettings::step_volume(bool music, int by) {
    const std::string_view key = music ? keys::music_volume : keys::effects_volume;
    const int tenths = std::clamp(volume_tenths(engine(), key) + by, 0, 10);
    // Adds back the one that volume_tenths takes off: one step down from full stores 10, read as
    // nine tenths.
    engine().store().set(std::string(key), tenths + 1);
    apply(engine());
    show();
}

void GameSettings::ToggleShadows() {
    Store& store = engine().store();
    store.set(std::string(keys::shadows_off), store.get(keys::shadows_off) == 1 ? 0 : 1);
    apply(engine());
    show();
}

void GameSettings::NextScale() {
    engine().store().set(std::string(keys::render_scale),
                         (scale_index(engine()) + 1) % scale_count);
    apply(engine());
    show();
}

void GameSettings::ToggleFps() {
    Store& store = engine().store();
    store.set(std::string(keys::show_fps), store.get(keys::show_fps) == 1 ? 0 : 1);
    // No apply() is needed, as Update notices the store's change.
    show();
}

void GameSettings::show() {
    Engine& e = engine();
    auto percent = [](float f) { return std::to_string(std::lround(f * 100)) + "%"; };
    set_text(musicValue, std::to_string(volume_tenths(e, keys::music_volume) * 10) + "%");
    set_text(effectsValue, std::to_string(volume_tenths(e, keys::effects_volume) * 10) + "%");
    set_text(shadowsValue, e.store().get(keys::shadows_off) == 1 ? "OFF" : "ON");
    set_text(scaleValue, percent(scales[scale_index(e)]));
    set_text(fpsValue, e.store().get(keys::show_fps) == 1 ? "ON" : "OFF");
}

} // namespace furrow
