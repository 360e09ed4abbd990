// The main menu: its panels, the sound and control settings, where the three mode buttons
// stand and which are unlocked, the chosen level handed to the level scenes, and the menu's
// birds, camera swing, rate-us and links.
#pragma once

#include "platform/animation/bird_flock.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/orbit_camera.h"

#include <string>
#include <vector>

namespace furrow {

class MySelection : public Component {
public:
    // Panels with a fixed role; the rest is the scene's layout.
    static constexpr int story_levels_panel = 1;
    static constexpr int tractor_levels_panel = 3;
    static constexpr int cargo_levels_panel = 6;
    static constexpr int story_loading_panel = 4;
    static constexpr int tractor_loading_panel = 5;
    static constexpr int cargo_loading_panel = 8;
    // Completed levels of one mode past which every mode is open.
    static constexpr int levels_to_open_all_modes = 3;

    // Scene references, in the order the scene data lists them.
    std::vector<Ref<GameObject>> Panel;
    Ref<Image> bg;
    Ref<GameObject> btnOn;
    Ref<GameObject> btnOff;
    Ref<GameObject> btnSteering;
    Ref<GameObject> btnTouch;
    Ref<GameObject> Ratepanl;
    Ref<GameObject> Star;
    Ref<GameObject> Thankspanl;
    Ref<AudioSource> clickSound;
    Ref<GameObject> myCanvas;
    Ref<OrbitCamera> drvCam;
    Ref<BirdFlock> birds;
    Ref<RectTransform> trollyMode;
    Ref<RectTransform> TractorMode;
    Ref<RectTransform> StoryMode;
    Ref<GameObject> trollyModeLock;
    Ref<GameObject> TractorModeLock;
    Ref<GameObject> StoryModeLock;
    std::vector<Ref<RectTransform>> placements;

    void declare(Declaration& d) override;
    void Start() override;

    void modePlacements();
    void defaultOnMode();

    // Button handlers.
    void ButtonFunction(int num);
    void HideAllPanels();
    void ShowPanel(int _index);
    void Levels(int lvl);
    void LevelsNew(int lvls);
    void Levelscago(int lvles);
    void ControlButton(int num);
    void SoundsButton(int num);
    void playcam();
    void ClickSound();
    void RatePAnl();
    void RatePAnlClose();
    void Thnaks();
    void RateUs();
    void Open_URL(std::string link);
    void garageEvent(std::string val);
    void ExitGame();
    void showIns();
    void showInsExtra();
    void topSideBanners(bool state);
    void SideAds(bool state);
    void topBannersCombination();

private:
    Sequence birdLoop();
    Sequence camSwing();
    Sequence thanks();
    void apply_control(int control);
    void apply_sound(bool muted);
    void land_birds();
    // Completed levels of a mode, counted from its completion keys up to `enough`.
    int completed_levels(std::string_view completion_word, int enough) const;
    void place(const Ref<RectTransform>& button, double placement, const char* which);
};

} // namespace furrow
