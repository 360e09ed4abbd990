// Every key the game keeps in the persistent store, and the joining of words and numbers into keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace furrow::keys {

// Current level of each mode: a zero-based index into the mode's list of levels.
inline constexpr std::string_view story_level = "LevelNo";
inline constexpr std::string_view tractor_level = "LevelNoNew";
inline constexpr std::string_view cargo_level = "LevelNocargos";

// Completion flags: word + level number = 1. The bare story and tractor words are also read by
// the main menu's unlock test, though nothing writes them.
inline constexpr std::string_view story_played = "LevelPlayed";
inline constexpr std::string_view tractor_played = "LevelNoplayed";
inline constexpr std::string_view cargo_played = "LevelNocARGO";

// Coins: levels, the first-run reward, the shop and the garage use the balance. The cash key
// is never credited, so the garage spends the balance too; the key stays for stored data.
inline constexpr std::string_view total_balance = "totalBalance";
inline constexpr std::string_view total_cash = "TotalCash";

// Garage ownership: word + vehicle number = 1.
inline constexpr std::string_view vehicle_owned = "Vehicle";

// Shop categories. The bare word holds the item last selected (for "stering" and "horn", the
// one in use); item number + word = 1 marks a bought item.
inline constexpr std::string_view tractor_texture = "tractor1";
inline constexpr std::string_view wheel_texture = "tractorwheel";
inline constexpr std::string_view flag_texture = "flag";
inline constexpr std::string_view steering_picture = "stering";
inline constexpr std::string_view horn = "horn";

// Settings and one-time screens.
inline constexpr std::string_view sound = "Sound";           // 1 = muted
inline constexpr std::string_view control = "Control";       // 1 = touch buttons, else wheel
inline constexpr std::string_view music = "Music";           // 0 = typewriter letters click
inline constexpr std::string_view tutorial = "Tutorial";     // 2 = story tutorial shown
inline constexpr std::string_view permission = "permission"; // 1 = policy accepted

// The game's keys by name, for tools that take a key as text (play scripts, recordings).
inline constexpr std::string_view fixed_keys[] = {
    story_level, tractor_level,   cargo_level,   story_played, tractor_played,   total_balance,
    total_cash,  tractor_texture, wheel_texture, flag_texture, steering_picture, horn,
    sound,       control,         music,         tutorial,     permission};
struct ComposedKey {
    std::string_view word;
    bool number_first; // 3tractorwheel, else LevelPlayed7
};
inline constexpr ComposedKey composed_keys[] = {{story_played, false},   {tractor_played, false},
                                                {cargo_played, false},   {vehicle_owned, false},
                                                {tractor_texture, true}, {wheel_texture, true},
                                                {flag_texture, true},    {steering_picture, true}};

// Whether the game reads or writes `key`: one of the fixed keys, or a composed word joined in
// its order with a number in plain decimal (no sign, no leading zero).
bool is_game_key(std::string_view key);
// The game's keys a mistyped `key` may have meant: the fixed ones, and each composed word
// joined with the number `key` starts or ends with, if any.
std::vector<std::string> keys_like(std::string_view key);

// Keys of our own, beside the game's. Best time of a level, word + level number = whole
// milliseconds of the fastest completed run (0: none yet).
inline constexpr std::string_view best_time_story = "BestTimeStory";
inline constexpr std::string_view best_time_tractor = "BestTimeTractor";
inline constexpr std::string_view best_time_cargo = "BestTimeCargo";
// The settings panel's volumes: tenths of full volume plus one (0: never set, full volume).
inline constexpr std::string_view music_volume = "MusicVolume";
inline constexpr std::string_view effects_volume = "EffectsVolume";
inline constexpr std::string_view shadows_off = "ShadowsOff";   // 1 = no shadows
inline constexpr std::string_view render_scale = "RenderScale"; // 0 full, 1 three quarters, 2 half
inline constexpr std::string_view show_fps = "ShowFps";         // 1 = frames per second shown
// The keyboard's bindings: word + action number (the order of `KeyAction`) = the key's code
// (`keyboard_key_code`); 0 or a code that cannot be bound: the action's own key.
inline constexpr std::string_view key_binding = "KeyBinding";

// Word then number in plain decimal: ("LevelPlayed", 7) gives "LevelPlayed7".
// A negative number is a caller bug and throws std::invalid_argument.
std::string word_number(std::string_view word, int n);

// Number then word in plain decimal: (3, "tractorwheel") gives "3tractorwheel".
// A negative number is a caller bug and throws std::invalid_argument.
std::string number_word(int n, std::string_view word);

} // namespace furrow::keys
