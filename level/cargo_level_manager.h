// Runs one cargo-mode level: the player tows the trolley from its start point to the finish
// and is paid like a story level.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace furrow {

class GameManagecARGO : public Component {
public:
    // Scene references, in the order the scene data lists them.
    std::vector<Ref<GameObject>> Player; // only [0] is used
    std::vector<Ref<GameObject>> VehiclePosition;
    std::vector<Ref<GameObject>> FarmerPosition;
    std::vector<Ref<GameObject>> TrollyPostion;
    std::vector<Ref<GameObject>> Levelcargo;
    std::vector<Ref<GameObject>> Panel; // 0 failed, 1 paused, 2 complete, 4 settings
    std::vector<Ref<GameObject>> info;
    std::vector<Ref<GameObject>> Props;
    static inline Shared<bool> isLevelOn{false};
    Ref<GameObject> farmer;
    Ref<GameObject> btnSteering;
    Ref<GameObject> btnTouch;
    Ref<GameObject> Trolly;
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

    void declare(Declaration& d) override;
    void Start() override;

    // Called by the trolley's task trigger.
    void Completed();
    void Failed();

    // View distance and quality by device memory; the boarding walker calls it again.
    void Rainchack();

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

    bool completed_ = false; // a run pays and reports its completion once
};

} // namespace furrow
