// The loading screen: after a delay, loads its next scene in the background with the
// percentage shown (its bar is left alone), and lets it in once it is fully loaded.
#pragma once

#include "flow/background_load_screen.h"

namespace furrow {

class Loading : public BackgroundLoadScreen {
public:
    Loading() : BackgroundLoadScreen(/*restarts_time=*/true, /*fills_bar=*/false) {}
};

} // namespace furrow
