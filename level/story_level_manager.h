// Runs one story-mode level: places it from the saved level number and its table row,
// applies the settings, and handles its panels, completion, failure and every way out.
#pragma once

#include "level/level_manager_core.h"
#include "level/level_table.h"

#include <string>
#include <vector>

namespace furrow {

class GameManagertracOld : public Component {
public:
    GameManagertracOld();

    // The vehicles, start points, panels, controls and music player, and the handlers every
    // mode shares (pause, resume, level list, settings, control, music, drag).
    LevelManagerCore core;
    // Scene references of the story's own, in the order the scene data lists them.
    std::vector<Ref<GameObject>> trolleyPosition;
    std::vector<Ref<GameObject>> Harvesterpostion;
    std::vector<Ref<GameObject>> Level;
    // Set when leaving for the level list; the main menu reads and clears it.
    static inline Shared<bool> isLevelOn{false};
    Ref<GameObject> tutorial;
    Ref<GameObject> milkfarmer;
    Ref<GameObject> trolley;
    Ref<GameObject> HarvesterG;
    Ref<GameObject> waterTank;
    Ref<GameObject> animals;
    Ref<GameObject> progressbBar;
    Ref<GameObject> fertilizers;
    Ref<GameObject> btnOn;
    Ref<GameObject> btnOff;
    Ref<GameObject> Wood;
    Ref<GameObject> gandum;
    Ref<GameObject> straw;
    Ref<GameObject> Mango;
    Ref<GameObject> joystic;
    Ref<GameObject> Balti;
    Ref<GameObject> StrawBale;
    Ref<GameObject> startbtn;
    Ref<AudioSource> clickSound;

    void declare(Declaration& d) override;
    void Start() override;
    // The milking hand-over.
    void OnTriggerEnter(Collider& other) override;

    // Called by the level's task triggers; Failed is the core's.
    void Completed();

    void SoundsButton(int num);

private:
    Sequence Comp();
    // The trolley, water tank or harvester at the start point the level's table row names,
    // with what the trolley carries.
    void place_task(const LevelRow& row);
    GameObject* load_named(const std::string& name);
    void apply_sound();
};

} // namespace furrow
