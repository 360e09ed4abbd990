// The coroutine library types under the engine's own names: the browser's standard library
// has them only in its experimental header.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
namespace furrow::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
} // namespace furrow::coro
#else
#include <experimental/coroutine>
namespace furrow::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace furrow::coro
#endif
