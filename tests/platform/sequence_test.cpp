// Timed sequences and delayed calls.
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_components.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

// Notes each step of its sequences with the scaled and real time it ran at.
class Stepper : public Component {
public:
    std::vector<std::string> steps;
    int ticks = 0;

    void declare(Declaration& d) override {
        // These names are the ones invoke() accepts. "Nope" is not among them, and a test relies
        // on its refusal.
        d.operation("Tick", &Stepper::Tick).operation("Tock", &Stepper::Tock);
    }
    // The frame number is part of the entry, so a test can pin the call to one exact frame.
    void Tick() { steps.push_back("tick@" + std::to_string(engine().time().frame_count())); }
    void Tock() { steps.push_back("tock"); }

    Sequence scaled(double s) {
        // Recorded ahead of the first wait, which lets tests tell a sequence that started from one
        // that resumed.
        steps.push_back("begin");
        co_await wait_seconds(s);
        steps.push_back("scaled");
    }
    Sequence real(double s) {
        co_await wait_real_seconds(s);
        steps.push_back("real");
    }
    // Counts once when started and once per resume, so n frames give n + 1 ticks. It never
    // returns, so it leaves the running count only by being stopped.
    Sequence frames() {
        for (;;) {
            ++ticks;
            co_await next_frame();
        }
    }
    Sequence inner() {
        co_await wait_seconds(1);
        steps.push_back("inner");
    }
    Sequence outer() {
        co_await inner();
        steps.push_back("outer");
    }
};

class SequenceTest : public EngineTest {
protected:
    Stepper* stepper = make_with<Stepper>("stepper");
};

TEST_F(SequenceTest, RunsAtOnceUpToFirstWaitThenResumesOnTime) {
    stepper->start_sequence(stepper->scaled(1.0));
    // No frame has run yet, so start_sequence() itself must have executed the body up to its first
    // wait.
    EXPECT_THAT(stepper->steps, ElementsAre("begin"));
    frames(59);
    EXPECT_THAT(stepper->steps, ElementsAre("begin"));
    frames(1); // 60 frames of 1/60 s is exactly one second
    EXPECT_THAT(stepper->steps, ElementsAre("begin", "scaled"));
    // A finished sequence must also leave the engine's list, not merely stay idle in it.
    EXPECT_EQ(engine.running_sequences(), 0u);
}

TEST_F(SequenceTest, ScaledWaitsFreezeAtTimeScaleZeroRealWaitsGoOn) {
    stepper->start_sequence(stepper->scaled(0.5));
    stepper->start_sequence(stepper->real(0.5));
    engine.time().set_time_scale(0);
    seconds(2);
    EXPECT_THAT(stepper->steps, ElementsAre("begin", "real"));
    // Exactly zero, because the time scale was set to 0 before the first frame ran.
    EXPECT_EQ(engine.time().time(), 0.0f);
    engine.time().set_time_scale(1);
    // The frozen wait used up none of its 0.5 seconds, so it still needs all of them now.
    seconds(0.5);
    EXPECT_THAT(stepper->steps, ElementsAre("begin", "real", "scaled"));
}

TEST_F(SequenceTest, OneFrameWaitResumesEveryFrame) {
    stepper->start_sequence(stepper->frames());
    EXPECT_EQ(stepper->ticks, 1);
    frames(5);
    EXPECT_EQ(stepper->ticks, 6);
}

TEST_F(SequenceTest, StopsWhenObjectIsDeactivatedAndStaysStopped) {
    stepper->start_sequence(stepper->frames());
    frames(2);
    stepper->game_object().set_active(false);
    frames(3);
    stepper->game_object().set_active(true);
    frames(3);
    // One tick at the start and two from the first two frames. The three inactive frames and the
    // three after reactivation add nothing.
    EXPECT_EQ(stepper->ticks, 3);
    EXPECT_EQ(engine.running_sequences(), 0u);
}

TEST_F(SequenceTest, StopsWhenParentIsDeactivated) {
    GameObject* parent = make("parent");
    stepper->game_object().set_parent(parent);
    stepper->start_sequence(stepper->frames());
    parent->set_active(false);
    // Checked without running a frame: deactivating an ancestor stops the sequence at once,
    // although the stepper's own object was never switched off.
    EXPECT_EQ(engine.running_sequences(), 0u);
}

TEST_F(SequenceTest, DisablingTheComponentDoesNotStopIt) {
    stepper->start_sequence(stepper->frames());
    stepper->set_enabled(false);
    frames(2);
    // One tick at the start plus two frames. Contrast this with deactivating the object, which
    // does stop its sequences.
    EXPECT_EQ(stepper->ticks, 3);
}

TEST_F(SequenceTest, StopsWhenObjectIsRemoved) {
    stepper->start_sequence(stepper->frames());
    engine.destroy(&stepper->game_object());
    frames(1); // removed at the end of this frame, after sequences ran once more
    // The stepper pointer dangles from here on, so only the engine's count may be checked.
    EXPECT_EQ(engine.running_sequences(), 0u);
    frames(3); // and nothing touches the freed component
}

TEST_F(SequenceTest, StopOneSequenceByHandle) {
    auto handle = stepper->start_sequence(stepper->frames());
    stepper->start_sequence(stepper->scaled(0.1));
    stepper->stop_sequence(handle);
    seconds(0.2);
    // Stopped before any frame ran, so only the tick from its start remains. The other sequence on
    // the same component must still finish.
    EXPECT_EQ(stepper->ticks, 1);
    EXPECT_THAT(stepper->steps, ElementsAre("begin", "scaled"));
}

TEST_F(SequenceTest, AwaitingAnotherSequenceRunsItToTheEndFirst) {
    stepper->start_sequence(stepper->outer());
    // 0.9 and then 1.1 seconds in total lie on either side of inner()'s one-second wait.
    seconds(0.9);
    EXPECT_TRUE(stepper->steps.empty());
    seconds(0.2);
    EXPECT_THAT(stepper->steps, ElementsAre("inner", "outer"));
}

TEST_F(SequenceTest, NotStartedOnInactiveObject) {
    stepper->game_object().set_active(false);
    stepper->start_sequence(stepper->scaled(1));
    // Not even "begin" appears, so the body is not entered at all, rather than started and then
    // stopped.
    EXPECT_TRUE(stepper->steps.empty());
    EXPECT_EQ(engine.running_sequences(), 0u);
}

TEST_F(SequenceTest, DelayedCallsRunOnScaledTime) {
    // At 1/60 s per frame, 0.5 s is 30 frames: nothing after 29, then the call on the 30th, as
    // "tick@30" confirms.
    stepper->invoke("Tick", 0.5);
    frames(29);
    EXPECT_TRUE(stepper->steps.empty());
    frames(1);
    EXPECT_THAT(stepper->steps, ElementsAre("tick@30"));
    EXPECT_FALSE(stepper->is_invoking("Tick"));
}

TEST_F(SequenceTest, CancelOneOperationOrAll) {
    stepper->invoke("Tick", 0.1);
    stepper->invoke("Tock", 0.1);
    stepper->invoke("Tick", 0.2);
    // Two Ticks are pending at different times, and cancelling by name must drop both. The later
    // wait would reveal either one left over.
    stepper->cancel_invoke("Tick");
    EXPECT_TRUE(stepper->is_invoking("Tock"));
    EXPECT_FALSE(stepper->is_invoking("Tick"));
    seconds(0.5);
    EXPECT_THAT(stepper->steps, ElementsAre("tock"));

    stepper->invoke("Tick", 0.1);
    stepper->invoke("Tock", 0.1);
    stepper->cancel_invoke();
    seconds(0.5);
    // The single entry is left over from the first half, so this shows that neither of the newly
    // cancelled calls ran.
    EXPECT_THAT(stepper->steps, ElementsAre("tock"));
}

TEST_F(SequenceTest, DelayedCallOfUnknownOperationIsAnError) {
    stepper->invoke("Nope", 0.1);
    // The error comes from invoke() itself, before any frame has run.
    EXPECT_TRUE(log.contains("delayed call of unknown operation Stepper.Nope"));
    EXPECT_FALSE(stepper->is_invoking("Nope"));
}

// Counts its delayed calls in a place that outlives it.
class Ticker : public Component {
public:
    static inline int calls = 0;
    void declare(Declaration& d) override { d.operation("Tick", &Ticker::Tick); }
    void Tick() { ++calls; }
};
FURROW_COMPONENT(Ticker);

TEST_F(SequenceTest, DelayedCallDiesWithItsComponent) {
    // The counter is static and would otherwise carry over when the tests are repeated in one
    // process.
    Ticker::calls = 0;
    auto* removed = make_with<Ticker>("removed");
    auto* kept = make_with<Ticker>("kept");
    removed->invoke("Tick", 0.1);
    kept->invoke("Tick", 0.1);
    engine.destroy(&removed->game_object());
    seconds(0.5); // a call into the freed component would also trip the sanitizers
    // Both calls were due at the same moment, so a count of 1 is the kept component's alone.
    EXPECT_EQ(Ticker::calls, 1);
    EXPECT_FALSE(kept->is_invoking("Tick"));
}

} // namespace
} // namespace furrow::testing
