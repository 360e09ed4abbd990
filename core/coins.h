// Coin sums: the balance is a 32-bit count in the store that must never wrap round.
#pragma once

#include <limits>
#include <string_view>

namespace furrow {
class Store;
}

namespace furrow::coins {

// The largest balance: what the store holds in one value. A credit that would pass it stops
// there, so the player keeps every coin the store can count rather than losing the balance
// to a wrap; a debit stops at the smallest value in the same way.
inline constexpr int max_balance = std::numeric_limits<int>::max();
inline constexpr int min_balance = std::numeric_limits<int>::min();

// `a` + `b`, held to the range of a balance.
int add(int a, long long b);

// Adds `amount` to the value under `key` (held to the range) and returns what was stored.
// When the sum is cut at the largest balance an error line says how much was not added.
int credit(Store& store, std::string_view key, long long amount);

} // namespace furrow::coins
