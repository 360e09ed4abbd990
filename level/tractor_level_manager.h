// Runs one tractor-mode level: no coins, a rain effect on larger devices, and the second
// vehicle in the levels whose table row asks for it.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace furrow {

class GameManagerTractorMode : public Component {
public:
    // Scene references, in the order the scene data lists them.
    std::vector<Ref<GameObject>> Player; // [0] main vehicle, [1] the second vehicle
    std::vector<Ref<GameObject>> VehiclePosition;
    std::vector<Ref<GameObject>> FarmerPosition;
    std::vector<Ref<GameObject>> LevelNew;
    std::vector<Ref<GameObject>>
        Panel; // 0 failed, 1 paused, 2 complete, 3 next loading, 4 settings
    std::vector<Ref<GameObject>> info;
    static inline Shared<bool> isLevelOn{false};
    Ref<GameObject> farmer;
    Ref<GameObject> progressbBar;
    Ref<GameObject> btnSteering;
    Ref<GameObject> btnTouch;
    Ref<GameObject> loading;
    Ref<GameObject> woaimage;
    Ref<GameObject> Ui;
    Ref<GameObject> musicstopbtn;
    Ref<GameObject> musicpanel;
    Ref<GameObject> musicplaybtn;
    Ref<GameObject> Rain;
    std::vector<Ref<AudioClip>> audios;
    int musicL = 0;
    Ref<AudioSource> musicplay;
    Ref<Camera> myCamera;
    std::vector<Ref<Sprite>> steringSprites;
    Ref<Image> steringimage;
    Ref<AudioSource> horn;
    std::vector<Ref<AudioClip>> hornclip;

    void declare(Declaration& d) override;
    void Start() override;

    // Called by the level's task triggers.
    void Completed();
    void Failed();

    // View distance by device memory; the boarding walker calls it again.
    void Rainchack();
    // Quality level by device memory.
    void Quilty();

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
    void buttonfunction(std::string button);
    void Up();
    void own();

private:
    Sequence Comp();
    Sequence retartload();
    Sequence nextload();

    bool completed_ = false; // a run reports its completion once
};

} // namespace furrow
