#include "platform/services/sdk_timer.h"

#include <algorithm>

namespace furrow {

namespace {
// Real time adds up frame times, so a due time can sit a rounding error past
// the frame it was meant for.
constexpr double slack = 1e-9;
} // namespace

void SdkTimer::after(double seconds, std::function<void()> task) {
    // Due at once: straight to the queue, which runs it in the next frame at the
    // earliest (tasks posted while it drains wait a frame too).
    if (seconds <= 0) {
        engine_.dispatch().post(std::move(task));
        return;
    }
    Entry entry{engine_.time().real_time_precise() + std::max(0.0, seconds), next_order_++,
                std::move(task)};
    auto at = std::upper_bound(entries_.begin(), entries_.end(), entry,
                               [](const Entry& a, const Entry& b) {
                                   return a.due < b.due || (a.due == b.due && a.order < b.order);
                               });
    entries_.insert(at, std::move(entry));
}

void SdkTimer::tick() {
    if (entries_.empty()) return;
    const double now = engine_.time().real_time_precise() + slack;
    std::size_t due = 0;
    while (due < entries_.size() && entries_[due].due <= now)
        ++due;
    if (due == 0) return;
    // Taken out first: a task may schedule more while it is posted.
    std::vector<Entry> ready(std::make_move_iterator(entries_.begin()),
                             std::make_move_iterator(entries_.begin() + static_cast<long>(due)));
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(due));
    for (Entry& e : ready)
        engine_.dispatch().post(std::move(e.task));
}

} // namespace furrow
