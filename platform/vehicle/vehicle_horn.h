// The horn: sounds when the "Horn" button goes down while the vehicle is driven.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

#include <string>

namespace furrow {

// Sits beside a VehicleController. The horn's clip is the level's choice (the
// level managers set it from the saved horn); this only sounds it.
class VehicleHorn : public Component {
public:
    Ref<AudioSource> horn; // empty: the audio source on this object
    std::string button{input_names::horn_button};

    void Update() override;
    void declare(Declaration& d) override;
};

} // namespace furrow
