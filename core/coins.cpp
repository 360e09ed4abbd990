#include "core/coins.h"

#include "platform/core/log.h"
#include "platform/store/store.h"

#include <string>

namespace furrow::coins {

namespace {

// The exact sum in 64 bits: `b` is first held to a span that no int sum can leave.
long long wide_sum(int a, long long b) {
    constexpr long long span = 1LL << 40;
    return static_cast<long long>(a) + (b > span ? span : b < -span ? -span : b);
}

} // namespace

int add(int a, long long b) {
    const long long sum = wide_sum(a, b);
    if (sum > max_balance) return max_balance;
    if (sum < min_balance) return min_balance;
    return static_cast<int>(sum);
}

int credit(Store& store, std::string_view key, long long amount) {
    const int before = store.get(key);
    const int after = add(before, amount);
    store.set(key, after);
    if (const long long lost = wide_sum(before, amount) - after; lost > 0)
        log_error(std::string(key) + " is at its largest, " + std::to_string(max_balance) + ": " +
                  std::to_string(lost) + " coins were not added");
    return after;
}

} // namespace furrow::coins
