// The scenes the game opens by a name written in code; every other target is scene data.
#pragma once

#include <string_view>

namespace furrow::scene_names {

// The loading screen in front of the main menu: the splash and every level's Home go here.
inline constexpr std::string_view loading = "Loading";
// The main menu; the level managers' level-list action opens it, and so do both of the
// garage's ways out.
inline constexpr std::string_view main_menu = "MySelection";

} // namespace furrow::scene_names
