#include "environment/quality_by_memory.h"

#include "platform/device/device.h"
#include "platform/render/render.h"

namespace furrow {

FURROW_COMPONENT(QuaityChange);

void QuaityChange::Start() {
    const int m = Device::of(engine()).memory_mb();
    int level = -1;
    // The bounds are the game's own: exactly 2500, 3500 or 4500 MB keep the
    // current level.
    if (m > 4500)
        level = 3;
    else if (m > 3500 && m <= 4499)
        level = 2;
    else if (m > 2500 && m < 3500)
        level = 1;
    else if (m < 2500)
        level = 0;
    if (level >= 0) QualitySettings::of(engine()).set_level(level, false);
}

} // namespace furrow
