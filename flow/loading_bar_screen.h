// The loading screen with a bar: after a delay, loads its next scene in the background with
// the percentage and the bar following it, and lets it in once it is fully loaded. Unlike
// the plain screen it leaves the time scale as it finds it.
#pragma once

#include "flow/background_load_screen.h"

namespace furrow {

class Loading1 : public BackgroundLoadScreen {
public:
    Loading1() : BackgroundLoadScreen(/*restarts_time=*/false, /*fills_bar=*/true) {}
};

} // namespace furrow
