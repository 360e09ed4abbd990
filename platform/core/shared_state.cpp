/*
 * Collects reset callbacks in one process-wide list and runs them in registration order.
 */
#include "platform/core/shared_state.h"

#include <vector>

namespace furrow {
namespace {
std::vector<std::function<void()>>& resets() {
    // Built on first call, so static Shared objects can register during start-up.
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void detail::register_shared_reset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
}

void reset_shared_state() {
    for (auto& reset : resets())
        reset();
}

} // namespace furrow
