// Runs one tractor-mode level: no coins, a rain effect on larger devices, and the second
// vehicle in the levels whose table row asks for it.
#pragma once

#include "level/level_manager_core.h"

#include <vector>

namespace furrow {

class GameManagerTractorMode : public Component {
public:
    GameManagerTractorMode();

    // The vehicles, start points, panels, controls and music player, and the handlers every
    // mode shares (pause, resume, level list, settings, control, music, drag).
    LevelManagerCore core;
    // Scene references of the tractor mode's own, in the order the scene data lists them.
    std::vector<Ref<GameObject>> LevelNew;
    static inline Shared<bool> isLevelOn{false};
    Ref<GameObject> progressbBar;
    Ref<GameObject> Rain;

    void declare(Declaration& d) override;
    void Start() override;

    // Called by the level's task triggers; Failed is the core's.
    void Completed();

    // View distance by device memory; the boarding walker calls it again.
    void Rainchack();
    // Quality level by device memory.
    void Quilty();

private:
    Sequence Comp();
};

} // namespace furrow
