/*
 * Start launches a sequence that waits, then calls Show, which is also a declared operation and so
 * can run sooner.
 */
#include "tests/samples/sample_reveal.h"

namespace furrow {

FURROW_COMPONENT(SampleReveal);

void SampleReveal::declare(Declaration& d) {
    d.field("target", target).field("delay", delay).field("message", message);
    d.operation("Show", &SampleReveal::Show);
}

void SampleReveal::Start() {
    start_sequence(reveal());
}

void SampleReveal::Show() {
    // If Show already ran during the delay, the later call returns here and the message is not
    // repeated.
    if (!target || target->active_self()) return;
    target->set_active(true);
    log_info(message);
}

// Scaled time: a frozen game shows nothing.
Sequence SampleReveal::reveal() {
    co_await wait_seconds(delay);
    Show();
}

} // namespace furrow
