/*
 * Registers the two sample components with the engine through its macro.
 */
#include "tests/support/sample_components.h"

namespace furrow::testing {
FURROW_COMPONENT(Recorder);
FURROW_COMPONENT(Sampler);
} // namespace furrow::testing
