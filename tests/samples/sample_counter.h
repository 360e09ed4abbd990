// A counter for the sample scene: a button adds to it and a text shows it.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace furrow {

class SampleCounter : public Component {
public:
    int count = 0;
    int step = 1;
    Ref<Text> display;
    // Presses in every scene since the process started.
    static inline Shared<int> presses{0};

    void declare(Declaration& d) override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

    void Add();
    void AddMany(int times);
    void Save();
    void Leave();
    void Freeze(bool frozen);

private:
    void show();
    Sequence leave();
};

} // namespace furrow
