// What the three level managers hold alike: the scene references every level mode has (the
// vehicles and their start points, the panels and info panels, the farmer, the control
// buttons, the music player, the camera, the steering picture and the horn) and the button
// handlers that work the same in every mode. Each manager holds one and declares its fields
// and operations under the names the scenes write; what a mode does its own way (start,
// completion, failure, restart, next level, home) stays in the manager.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <string>
#include <string_view>
#include <vector>

namespace furrow {

class LevelManagerCore {
public:
    // How a mode's manager differs in the shared handlers.
    struct Mode {
        std::string_view level_key; // the store key its level events carry
        // The analytics events its level sends, each followed by the level number.
        struct Events {
            std::string_view completed, failed, level_list, restart, next, home;
        } events;
        Shared<bool>* isLevelOn;              // the manager's own level-list flag
        std::vector<Ref<GameObject>>* levels; // the manager's list of levels
        std::string_view progress_key;        // the key its level number is saved under
        std::string_view next_log;            // the log line Next writes before the number
        // The level list's pick, which the story walker reads for its route arrows: Next keeps
        // it on the level it moves on to, as a pick in the list would.
        Shared<int>* picked_level = nullptr;
        Ref<AudioSource>* click = nullptr; // the click the story buttons play, if any
        bool drags_second = true;          // Up and own set Player[1]'s drag too
        // Restart, Next and Home set time running before anything else.
        bool time_first = false;
        // Restart's ad comes up with the loading overlay, not a second after it.
        bool restart_ad_at_once = false;
        // Next's ad comes up with the loading overlay, not a second after it.
        bool next_ad_at_once = false;
        int next_panel = -1;               // the panel shown while the next level loads
        bool next_restores_volume = false; // the sound comes back after the Next steps
        // What comes up with the failed panel besides it.
        enum class FailedAds {
            none,
            ad_then_banners,
            banners_then_ad
        } failed_ads = FailedAds::none;
    };

    LevelManagerCore(Component& owner, Mode mode) : owner_(owner), mode_(mode) {}
    LevelManagerCore(const LevelManagerCore&) = delete;
    LevelManagerCore& operator=(const LevelManagerCore&) = delete;

    // Scene references, in the order the scene data lists them.
    std::vector<Ref<GameObject>> Player; // [0] main vehicle, [1] the mode's second, if any
    std::vector<Ref<GameObject>> VehiclePosition;
    std::vector<Ref<GameObject>> FarmerPosition;
    std::vector<Ref<GameObject>> Panel; // 0 failed, 1 paused, 2 complete, 3 next, 4 settings
    std::vector<Ref<GameObject>> info;
    Ref<GameObject> farmer;
    Ref<GameObject> btnSteering;
    Ref<GameObject> btnTouch;
    Ref<GameObject> loading;
    Ref<GameObject> woaimage;
    Ref<GameObject> Ui;
    Ref<GameObject> musicstopbtn;
    Ref<GameObject> musicpanel;
    Ref<GameObject> musicplaybtn;
    std::vector<Ref<AudioClip>> audios;
    int musicL = 0;
    Ref<AudioSource> musicplay;
    Ref<Camera> myCamera;
    std::vector<Ref<Sprite>> steringSprites;
    Ref<Image> steringimage;
    Ref<AudioSource> horn;
    std::vector<Ref<AudioClip>> hornclip;

    // The fields above and the operations below, by the scenes' names.
    void declare(Declaration& d);

    // The start every level shares: the screen stays on, time runs, the level-list flag is
    // cleared.
    void begin_level();
    // Hides the vehicle and the farmer, moves them to the level's start points and shows
    // them again, so neither shows at its old place.
    void place_at_start(GameObject* vehicle, int level);
    // True the first time a run completes, after sending the completion event: a second
    // finish must not pay or report the level again.
    bool complete_once();
    // Called by the level's task triggers: the failed panel with the sound off.
    void Failed();

    // Banner layout while a panel is up (true) or while playing (false).
    void topBannersCombination();
    void topSideBanners(bool state);
    void SideAds(bool state);

    // Button handlers.
    void Paused();
    void Resume();
    // The loading overlay and an ad, then the same level again.
    void Restart();
    // The loading overlay and an ad, then the next level, or the level list after the last.
    void Next();
    void Home();
    void GoToLevels();
    void Settings();
    void SettingsBack();
    void ControlButton(int num);
    void buttonfunction(std::string button);
    void Up();
    void own();

    void play_click();
    // Sends one of the mode's events with the level number stored at this moment.
    void send(std::string_view Mode::Events::*event);

private:
    Engine& engine() const { return owner_.engine(); }
    void time_first();
    Sequence restart_steps();
    Sequence next_steps();

    Component& owner_;
    Mode mode_;
    bool completed_ = false;
};

} // namespace furrow
