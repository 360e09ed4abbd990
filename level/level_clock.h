// The driving HUD's speedometer and clock, and what the result panels say besides the
// game's own figures: this run's time against the level's best, and what ended a failed run.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

namespace furrow {

// Marks a hazard model with what a player would call it ("the ditch").
class HazardLabel : public Component {
public:
    std::string what;

    void declare(Declaration& d) override;
};

class LevelClock : public Component {
public:
    std::vector<Ref<GameObject>> vehicles; // the speedometer reads the one being driven
    Ref<GameObject> hud;                   // the clock runs while this is shown
    Ref<Text> speed;                       // "23 km/h", shown only while a vehicle is driven
    Ref<Text> clock;                       // "1:05"
    Ref<GameObject> completePanel;
    Ref<Text> runTime;  // "Time 1:05.3"
    Ref<Text> bestTime; // "Best 0:58.1", or "New best!"
    // The run's checkpoint points, in a mode whose complete panel no payout fills in.
    Ref<Text> points;
    Ref<GameObject> failPanel;
    Ref<Text> failReason;
    std::string levelKey; // the mode's level number key
    std::string bestWord; // the mode's best-time key word

    void Update() override;
    void declare(Declaration& d) override;

    double seconds() const { return seconds_; }
    // "1:05.3": minutes, seconds and tenths.
    static std::string time_text(double seconds);

private:
    void report_complete();
    void report_failed();
    GameObject* driven_vehicle() const;
    double seconds_ = 0;
    bool complete_reported_ = false;
    bool fail_reported_ = false;
};

} // namespace furrow
