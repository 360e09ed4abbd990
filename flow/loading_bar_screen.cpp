#include "flow/loading_bar_screen.h"

namespace furrow {

FURROW_COMPONENT(Loading1);

} // namespace furrow
