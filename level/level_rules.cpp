/*
 * Turns stored numbers and the device's memory into scene state: the panel that shows, the sound,
 * the steering, the track that plays. The functions keep nothing themselves; settings and progress
 * are read from the engine's store at the moment of the call, so a changed setting takes effect
 * when its apply function next runs. Object helpers skip an empty reference, and stored array
 * positions pass through stored_index and then entry, which gives null for a missing item. At the
 * end of a level the order matters: the flag is written, alone or grouped with the payout, and
 * check_progress_saved then raises any refused write.
 */
#include "level/level_rules.h"

#include "ads/ad_manager.h"
#include "ads/analytics_events.h"
#include "core/keys.h"
#include "level/checkpoints.h"
#include "platform/device/device.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/store.h"
#include "platform/vehicle/vehicle_settings.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace furrow::level_rules {

// With 5 entries a stored 4 comes back as it is, while 5 or -1 is logged and read as 0. The store
// itself is not corrected. With no entries the result is still 0, which is no valid position, so
// callers fetch the item through entry() instead of indexing the array directly.
int stored_index(Engine& engine, std::string_view key, std::size_t size) {
    const int value = engine.store().get(key);
    if (value >= 0 && static_cast<std::size_t>(value) < size) return value;
    // A stored value from an older scene layout must not read past the array.
    log_error("Stored value " + std::to_string(value) + " under \"" + std::string(key) +
              "\" is outside the " + std::to_string(size) + " entries; entry 0 is used");
    return 0;
}

void set_active(GameObject* object, bool active) {
    if (object) object->set_active(active);
}

// Without a start point the object keeps its present place.
void move_to(GameObject* object, const GameObject* point) {
    if (object && point) object->set_position_and_rotation(point->position(), point->rotation());
}

void hide_all(const std::vector<Ref<GameObject>>& panels) {
    for (const auto& panel : panels)
        set_active(panel, false);
}

// Time stops even when the panel is missing from the array. Other open panels are left up, so a
// caller that wants this one alone calls hide_all first.
void show_panel(Engine& engine, const std::vector<Ref<GameObject>>& panels, int index) {
    set_active(entry(panels, index), true);
    engine.time().set_time_scale(0);
}

std::optional<int> quality_for_memory(int memory_mb) {
    if (memory_mb > 5000) return 2;
    if (memory_mb > 2048 && memory_mb <= 4999) return 1;
    if (memory_mb < 2048) return 0;
    return std::nullopt;
}

void apply_quality(Engine& engine) {
    // An empty result leaves the current quality as it is: 3000 MB sets level 1, but exactly 2048
    // MB changes nothing.
    if (auto level = quality_for_memory(Device::of(engine).memory_mb()))
        QualitySettings::of(engine).set_level(*level, true);
}

float far_clip_for_memory(int memory_mb) {
    return memory_mb <= 2048 ? 100.0f : 500.0f;
}

void apply_far_clip(Engine& engine, Camera* camera) {
    if (camera) camera->far_clip_plane = far_clip_for_memory(Device::of(engine).memory_mb());
}

bool sound_muted(Engine& engine) {
    return engine.store().get(keys::sound) == 1;
}

void set_volume(Engine& engine, float volume) {
    AudioListener::of(engine).set_volume(volume);
}

void apply_volume(Engine& engine) {
    set_volume(engine, sound_muted(engine) ? 0.0f : 1.0f);
}

void restore_volume(Engine& engine) {
    if (!sound_muted(engine)) set_volume(engine, 1);
}

// The choice goes into a static of VehicleSettings, so it holds for the whole program and not for
// one vehicle.
void apply_controller(Engine& engine) {
    VehicleSettings::mobile_controller = engine.store().get(keys::control) == 1
                                             ? VehicleSettings::touch_screen_buttons
                                             : VehicleSettings::steering_wheel;
}

void apply_control(Engine& engine, GameObject* btnSteering, GameObject* btnTouch) {
    const bool touch = engine.store().get(keys::control) == 1;
    set_active(btnSteering, touch);
    set_active(btnTouch, !touch);
    apply_controller(engine);
}

// With no sprites in the list, entry gives null and the image's sprite is emptied. apply_horn
// treats its clip the same way.
void apply_steering_picture(Engine& engine, const std::vector<Ref<Sprite>>& sprites, Image* image) {
    const int index = stored_index(engine, keys::steering_picture, sprites.size());
    if (image) image->sprite = Ref<Sprite>(entry(sprites, index));
}

void apply_horn(Engine& engine, const std::vector<Ref<AudioClip>>& clips, AudioSource* horn) {
    const int index = stored_index(engine, keys::horn, clips.size());
    if (horn) horn->clip = Ref<AudioClip>(entry(clips, index));
}

// With 10 levels a stored 8 becomes 9 and the result is true; a stored 9 stays and the result is
// false. A stored 42 counts as 0, so it moves on to 1.
bool advance_level(Engine& engine, std::string_view key, std::size_t level_count) {
    // An out-of-range level was played as entry 0, so that is where it moves on from.
    const int level = stored_index(engine, key, level_count);
    if (static_cast<std::size_t>(level) + 1 < level_count) {
        engine.store().set(key, level + 1);
        return true;
    }
    return false;
}

// The number is read when the event is sent, so a caller that runs advance_level first reports the
// new level, not the one just played.
void send_level_event(Engine& engine, std::string_view event_name, std::string_view key) {
    firebaseAnylyticsEvents::sendEventLevels(event_name, engine.store().get(key));
}

void set_drag(GameObject* vehicle, float drag) {
    if (!vehicle) return;
    if (auto* body = vehicle->get_component<Rigidbody>()) body->drag = drag;
}

void set_kinematic(GameObject* vehicle) {
    if (!vehicle) return;
    if (auto* body = vehicle->get_component<Rigidbody>()) body->is_kinematic = true;
}

void show_interstitial() {
    if (AdmobAdManager* ads = AdmobAdManager::instance.get().get()) ads->ShowAdmobInterstitialAd();
}

void show_interstitial_extra() {
    if (AdmobAdManager* ads = AdmobAdManager::instance.get().get())
        ads->ShowAdmobInterstitialAdExtra();
}

void play(AudioSource* source) {
    if (source) source->play();
}

void reload_active_scene(Engine& engine) {
    engine.load_scene(engine.active_scene().build_index());
}

// The player struct holds references, so although it is passed as const, a track change here
// writes the manager's own musicL.
void music_command(const MusicPlayer& player, const std::string& word) {
    // Each word is tested on its own, in this order, as the buttons expect.
    if (word == "music") {
        // The panel's state in the hierarchy decides the toggle, so a panel hidden through its
        // parent counts as hidden and is switched on.
        GameObject* panel = player.musicpanel.get();
        set_active(panel, !(panel && panel->active_in_hierarchy()));
    }
    if (word == "musicpuse") {
        if (auto* source = player.musicplay.get()) source->stop();
        set_active(player.musicstopbtn, true);
        set_active(player.musicplaybtn, false);
    }
    if (word == "musicresume") {
        play(player.musicplay.get());
        set_active(player.musicstopbtn, false);
        set_active(player.musicplaybtn, true);
    }
    // The count is made signed so that it compares correctly with a negative musicL.
    const int tracks = static_cast<int>(player.audios.size());
    // The list does not wrap around: with 3 tracks, 1 moves to 2, and at 2 the word does nothing
    // because 3 equals the count.
    if (word == "nextmusic" && player.musicL + 1 != tracks && player.musicL + 1 < tracks &&
        player.musicL + 1 >= 0) {
        player.musicL += 1;
        if (auto* source = player.musicplay.get()) {
            source->clip = player.audios[static_cast<std::size_t>(player.musicL)];
            source->play();
        }
    }
    // Going back stops at track 0. The target is also checked against the count, so with 3 tracks
    // a musicL of 7 stays put instead of reading entry 6.
    if (word == "previousmusic" && player.musicL != 0 && player.musicL - 1 < tracks &&
        player.musicL - 1 >= 0) {
        player.musicL -= 1;
        if (auto* source = player.musicplay.get()) {
            source->clip = player.audios[static_cast<std::size_t>(player.musicL)];
            source->play();
        }
    }
}

void pay_checkpoints(Engine& engine) {
    CheckpointsNC::pay_registered(engine);
}

void progress_not_saved(Engine& engine, const std::vector<Ref<GameObject>>& panels,
                        const std::exception& error) {
    log_error(std::string("Level complete: ") + error.what());
    // Hiding comes first because it covers the whole list; the other way round it would hide the
    // failed panel again.
    hide_all(panels);
    show_panel(engine, panels, 0);
}

void save_completion(Engine& engine, const std::string& key) {
    try {
        engine.store().set(key, 1);
    } catch (const StoreError& e) {
        log_error(std::string("Level complete: ") + e.what());
    }
}

void save_completion_and_pay(Engine& engine, const std::string& key) {
    Store& store = engine.store();
    // The group stays open until commit. Leaving the function by an exception before that takes
    // back the flag set below.
    Store::Transaction group(store);
    store.set(key, 1);
    // A missing checkpoint is held here rather than thrown at once, since throwing before the
    // commit would undo the flag. The StoreError handler stands before the general one, so a
    // refused write is not mistaken for a missing checkpoint.
    std::optional<std::runtime_error> unpaid;
    try {
        pay_checkpoints(engine);
    } catch (const StoreError&) {
        throw; // takes the flag back with it
    } catch (const std::runtime_error& e) {
        unpaid = e; // nothing to pay through: the level still counts as played
    }
    group.commit();
    // Thrown only after the commit, so the caller hears of the missing payout while the flag stays
    // saved.
    if (unpaid) throw *unpaid;
}

void check_progress_saved(Engine& engine) {
    // An empty text means that no write has been refused.
    if (const std::string& failure = engine.store().write_failure(); !failure.empty())
        throw StoreError(failure);
}

void reset_checkpoints() {
    // The count is a static, not tied to the objects of a scene, so it is set back explicitly for
    // each run.
    CheckpointsNC::count = 0;
}

} // namespace furrow::level_rules
