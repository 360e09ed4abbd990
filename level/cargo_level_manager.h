// Runs one cargo-mode level: the player tows the trolley from its start point to the finish
// and is paid like a story level.
#pragma once

#include "level/level_manager_core.h"

#include <vector>

namespace furrow {

class GameManagecARGO : public Component {
public:
    GameManagecARGO();

    // The vehicle (only Player[0]), start points, panels, controls and music player, and the
    // handlers every mode shares (pause, resume, level list, settings, control, music, drag).
    LevelManagerCore core;
    // Scene references of the cargo mode's own, in the order the scene data lists them.
    std::vector<Ref<GameObject>> TrollyPostion;
    std::vector<Ref<GameObject>> Levelcargo;
    std::vector<Ref<GameObject>> Props;
    static inline Shared<bool> isLevelOn{false};
    Ref<GameObject> Trolly;

    void declare(Declaration& d) override;
    void Start() override;

    // Called by the trolley's task trigger; Failed is the core's.
    void Completed();

    // View distance and quality by device memory; the boarding walker calls it again.
    void Rainchack();

private:
    Sequence Comp();
};

} // namespace furrow
