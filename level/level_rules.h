// What the three level managers do alike: checked reads of stored indices, panels, placing,
// quality and view distance by device memory, sound and control settings, the level-advance
// step and the in-level music player.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace furrow::level_rules {

// A stored number used as a position in a scene array. Outside the array an error line names
// the key and the value, and entry 0 is used instead.
int stored_index(Engine& engine, std::string_view key, std::size_t size);

// The entry at `index`, or null when the array is too short or the entry is empty.
template <class T> T* entry(const std::vector<Ref<T>>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

// Show and hide; an empty reference is left alone.
void set_active(GameObject* object, bool active);
inline void set_active(const Ref<GameObject>& object, bool active) {
    set_active(object.get(), active);
}

// Copies the start point's world position and rotation to the object.
void move_to(GameObject* object, const GameObject* point);

// Panels are modal: showing one stops time.
void hide_all(const std::vector<Ref<GameObject>>& panels);
void show_panel(Engine& engine, const std::vector<Ref<GameObject>>& panels, int index);

// Quality level by memory in MB: 2 above 5000, 1 above 2048 up to 4999, 0 below 2048.
// Exactly 2048 and exactly 5000 (and anything between 4999 and 5000) match no rule.
std::optional<int> quality_for_memory(int memory_mb);
void apply_quality(Engine& engine);
// The story and cargo view distance: 100 up to 2048 MB, 500 above.
float far_clip_for_memory(int memory_mb);
void apply_far_clip(Engine& engine, Camera* camera);

// "Sound" 1 mutes everything; any other value is sound on.
bool sound_muted(Engine& engine);
void apply_volume(Engine& engine);
// Sets the volume back to 1 unless sound is muted (the volume is never lowered here).
void restore_volume(Engine& engine);
void set_volume(Engine& engine, float volume);
// "Control" 1 drives with the touch buttons; anything else with the steering wheel.
void apply_controller(Engine& engine);
// The same, and the control button shows the other choice: `btnSteering` while the touch
// buttons drive, `btnTouch` while the wheel does.
void apply_control(Engine& engine, GameObject* btnSteering, GameObject* btnTouch);

// The saved steering-wheel picture and horn sound.
void apply_steering_picture(Engine& engine, const std::vector<Ref<Sprite>>& sprites, Image* image);
void apply_horn(Engine& engine, const std::vector<Ref<AudioClip>>& clips, AudioSource* horn);

// Moves the mode's level on by one while it is below the last level. False at the last
// level, which stays stored as it is.
bool advance_level(Engine& engine, std::string_view key, std::size_t level_count);

// Sends a level event with the level number stored under `key` at this moment.
void send_level_event(Engine& engine, std::string_view event_name, std::string_view key);

// Physics bodies of the vehicles; an object without a body is left alone.
void set_drag(GameObject* vehicle, float drag);
void set_kinematic(GameObject* vehicle);

// Full-screen ads through the ad manager; nothing happens while it does not exist.
void show_interstitial();
void show_interstitial_extra();

void play(AudioSource* source);
void reload_active_scene(Engine& engine);

// The in-level music player, on the manager's own fields.
struct MusicPlayer {
    Ref<GameObject>& musicstopbtn;
    Ref<GameObject>& musicpanel;
    Ref<GameObject>& musicplaybtn;
    std::vector<Ref<AudioClip>>& audios;
    int& musicL;
    Ref<AudioSource>& musicplay;
};
// "music", "musicpuse", "musicresume", "nextmusic", "previousmusic"; any other word does
// nothing.
void music_command(const MusicPlayer& player, const std::string& word);

// The checkpoint payout on the checkpoint that registered last. Throws std::runtime_error
// when none has registered; the completion step that calls it logs the error.
void pay_checkpoints(Engine& engine);

// The end of a level whose progress the store refused (a full disk): the reason is logged as
// the completion's error and the failed panel comes up instead of the complete one, so the
// level never passes for complete with nothing paid or saved.
void progress_not_saved(Engine& engine, const std::vector<Ref<GameObject>>& panels,
                        const std::exception& error);
// Writes a level's completion flag (1). A refused write is logged as the completion's error;
// the store remembers it, and check_progress_saved then ends the completion sequence.
void save_completion(Engine& engine, const std::string& key);
// A story or cargo level's completion flag and its checkpoint payout, as one group of writes
// at the moment the complete panel shows the payout: both land or neither. Throws StoreError
// when the group is refused (nothing of it landed), and pay_checkpoints' std::runtime_error
// after the flag has landed alone when the scene has no checkpoint to pay through.
void save_completion_and_pay(Engine& engine, const std::string& key);
// Throws the store's first refused write as a StoreError; nothing when every write went through.
void check_progress_saved(Engine& engine);
// A new level run starts with no checkpoint points.
void reset_checkpoints();

} // namespace furrow::level_rules
