// Runs one story-mode level: places it from the saved level number, applies the settings,
// and handles its panels, completion, failure and every way out.
#pragma once

#include "level/level_table.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace furrow {

class GameManagertracOld : public Component {
public:
    // Scene references, in the order the scene data lists them.
    std::vector<Ref<GameObject>> Player; // [0] main vehicle, [1] the harvester level's
    std::vector<Ref<GameObject>> VehiclePosition;
    std::vector<Ref<GameObject>> FarmerPosition;
    std::vector<Ref<GameObject>> trolleyPosition;
    std::vector<Ref<GameObject>> Harvesterpostion;
    std::vector<Ref<GameObject>> Level;
    std::vector<Ref<GameObject>> Panel; // 0 failed, 1 paused, 2 complete, 4 settings
    std::vector<Ref<GameObject>> info;
    // Set when leaving for the level list; the main menu reads and clears it.
    static inline Shared<bool> isLevelOn{false};
    Ref<GameObject> tutorial;
    Ref<GameObject> farmer;
    Ref<GameObject> milkfarmer;
    Ref<GameObject> trolley;
    Ref<GameObject> HarvesterG;
    Ref<GameObject> waterTank;
    Ref<GameObject> animals;
    Ref<GameObject> progressbBar;
    Ref<GameObject> fertilizers;
    Ref<GameObject> btnOn;
    Ref<GameObject> btnOff;
    Ref<GameObject> btnSteering;
    Ref<GameObject> btnTouch;
    Ref<GameObject> Wood;
    Ref<GameObject> gandum;
    Ref<GameObject> straw;
    Ref<GameObject> Mango;
    Ref<GameObject> joystic;
    Ref<GameObject> Balti;
    Ref<GameObject> StrawBale;
    Ref<GameObject> musicstopbtn;
    Ref<GameObject> musicpanel;
    Ref<GameObject> musicplaybtn;
    Ref<GameObject> woaimage;
    Ref<GameObject> Ui;
    Ref<GameObject> startbtn;
    Ref<GameObject> loading;
    std::vector<Ref<AudioClip>> audios;
    int musicL = 0;
    Ref<AudioSource> musicplay;
    Ref<AudioSource> clickSound;
    Ref<Camera> myCamera;
    std::vector<Ref<Sprite>> steringSprites;
    Ref<Image> steringimage;
    Ref<AudioSource> horn;
    std::vector<Ref<AudioClip>> hornclip;

    void declare(Declaration& d) override;
    void Start() override;
    // The milking hand-over.
    void OnTriggerEnter(Collider& other) override;

    // Called by the level's task triggers.
    void Completed();
    void Failed();

    // Banner layout while a panel is up (true) or while playing (false).
    void topBannersCombination();
    void topSideBanners(bool state);
    void SideAds(bool state);

    // Button handlers.
    void Paused();
    void Resume();
    void Restart();
    void Next();
    void Home();
    void GoToLevels();
    void Settings();
    void SettingsBack();
    void ControlButton(int num);
    void SoundsButton(int num);
    void buttonfunction(std::string button);
    void Up();
    void own();

private:
    Sequence Comp();
    Sequence retartloading();
    Sequence nextloading();
    // The trolley, water tank or harvester at the start point the level's table row names,
    // with what the trolley carries.
    void place_task(const LevelRow& row);
    GameObject* load_named(const std::string& name);
    void apply_sound();
    void apply_control();

    bool completed_ = false; // a run pays and reports its completion once
};

} // namespace furrow
