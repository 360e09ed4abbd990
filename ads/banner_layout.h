// Which banners stand on screen: the remote top-banner combination during play and in the
// menu, a fixed layout while a level panel is up. The menu and the three level managers keep
// their own public operations of these names; all of them land here.
#pragma once

namespace furrow::banner_layout {

// Slots of the ad manager, as the layout addresses them.
inline constexpr int adaptive_top = 0;
inline constexpr int top_left = 1;
inline constexpr int rectangle_bottom_left = 2;
inline constexpr int top_right = 3;

// By the remote value BannersCombinationVal (exact comparison): 0 the adaptive banner,
// 1 top-left and top-right, anything else top-left alone.
void topBannersCombination();
// The bottom-left rectangle: shown when true, hidden when false.
void SideAds(bool state);
// true: the level-panel layout (top-left only); false: the play layout. Then SideAds(state).
void topSideBanners(bool state);

} // namespace furrow::banner_layout
