#include "flow/loading_screen.h"

namespace furrow {

FURROW_COMPONENT(Loading);

} // namespace furrow
