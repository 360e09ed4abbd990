// The dispatch queue: work from other threads runs on the main thread, in order.
#include "platform/core/engine.h"

#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace furrow::testing {
namespace {

// Posts work to the engine's dispatch queue from worker threads and from inside running tasks,
// then steps frames to see when and where it runs. A frame runs what was queued before it, on the
// main thread; work posted during that run waits for the next frame. The last tests announce a
// result with expect, which holds a frame until it is posted or abandoned.
class DispatchTest : public EngineTest {};

TEST_F(DispatchTest, TasksFromOtherThreadsRunOnTheMainThreadAtTheNextFrame) {
    const std::thread::id main_thread = std::this_thread::get_id();
    constexpr int threads = 4, per_thread = 250;
    // One list per worker, sized up front. Only the queued tasks write to them, and those run on
    // the main thread, so no lock is needed.
    std::vector<std::vector<int>> seen(threads);
    bool all_on_main = true;

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // The task copies t and i, because both loop variables are gone or changed by the time
            // a frame runs it.
            for (int i = 0; i < per_thread; ++i)
                engine.dispatch().post([&, t, i] {
                    all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
                    seen[static_cast<std::size_t>(t)].push_back(i);
                });
        });
    // Joining first puts all 1000 tasks in the queue, so the single frame below has to run every
    // one.
    for (auto& w : workers)
        w.join();

    EXPECT_TRUE(seen[0].empty()) << "nothing runs before a frame";
    frames(1);
    EXPECT_TRUE(all_on_main);
    for (const auto& list : seen) {
        ASSERT_EQ(list.size(), static_cast<std::size_t>(per_thread));
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << "each thread's order is kept";
    }
    EXPECT_TRUE(engine.dispatch().empty());
}

TEST_F(DispatchTest, TaskPostedWhileDrainingWaitsForTheNextFrame) {
    std::vector<std::int64_t> ran_at;
    engine.dispatch().post([&] {
        ran_at.push_back(engine.time().frame_count());
        engine.dispatch().post([&] { ran_at.push_back(engine.time().frame_count()); });
    });
    frames(1);
    ASSERT_EQ(ran_at.size(), 1u);
    frames(1);
    ASSERT_EQ(ran_at.size(), 2u);
    EXPECT_EQ(ran_at[1], ran_at[0] + 1);
}

} // namespace
} // namespace furrow::testing

namespace furrow::testing {
namespace {

// On the virtual clock a frame waits for results other threads were expected
// to post, so they land in the same frame on every run.
TEST_F(EngineTest, VirtualClockFrameWaitsForExpectedResults) {
    bool arrived = false;
    // Announced before the worker starts, so the frame cannot begin without knowing that a result
    // is due.
    engine.dispatch().expect();
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine.dispatch().post_expected([&] { arrived = true; });
    });
    frames(1);
    // Checked before the join: the flag can be set only if the frame itself waited out the
    // worker's 50 ms.
    EXPECT_TRUE(arrived);
    worker.join();
}

TEST_F(EngineTest, AbandonedExpectationReleasesTheFrame) {
    engine.dispatch().expect();
    std::thread worker([&] { engine.dispatch().abandon_expected(); });
    // The expectation is already withdrawn here; had its count stayed at 1, the frame would still
    // have something to wait for.
    worker.join();
    frames(1);
    EXPECT_EQ(engine.dispatch().expected(), 0);
}

} // namespace
} // namespace furrow::testing
