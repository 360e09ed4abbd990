// The executable's window: opens it, hands the engine the GL back-end, and
// feeds the window's events into the frame (close, focus, clicks, pacing).
#pragma once

#include "app/runner.h"

#include <memory>

namespace furrow {

std::unique_ptr<WindowFrontend> make_window_frontend();

} // namespace furrow
