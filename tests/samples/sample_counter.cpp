/*
 * Add changes the count in memory and refreshes the text; only Save writes it to the store, under
 * the key Start reads, so unsaved presses are missing from the next Start.
 */
#include "tests/samples/sample_counter.h"

#include "platform/store/store.h"

namespace furrow {

FURROW_COMPONENT(SampleCounter);

namespace {
constexpr const char* count_key = "SampleCount";
}

void SampleCounter::declare(Declaration& d) {
    d.field("count", count).field("step", step).field("display", display);
    d.shared("presses", presses);
    d.operation("Add", &SampleCounter::Add).operation("AddMany", &SampleCounter::AddMany);
    d.operation("Save", &SampleCounter::Save).operation("Leave", &SampleCounter::Leave);
    d.operation("Freeze", &SampleCounter::Freeze);
}

void SampleCounter::Start() {
    // Replaces whatever value the count field held before.
    count = engine().store().get(count_key);
    show();
}

void SampleCounter::OnApplicationPause(bool paused) {
    log_info(paused ? "Counter paused" : "Counter resumed");
}

void SampleCounter::Add() {
    count += step;
    presses = presses + 1;
    show();
    log_info("Count " + std::to_string(count));
}

void SampleCounter::AddMany(int times) {
    // Zero or negative times adds nothing; otherwise each pass logs its own line.
    for (int i = 0; i < times; ++i)
        Add();
}

void SampleCounter::Save() {
    engine().store().set(count_key, count);
    log_info("Saved");
}

void SampleCounter::Leave() {
    start_sequence(leave());
}

void SampleCounter::Freeze(bool frozen) {
    // Unfreezing sets the scale to 1, not to an earlier value.
    engine().time().set_time_scale(frozen ? 0.0f : 1.0f);
}

void SampleCounter::show() {
    if (display) display->text = "Count: " + std::to_string(count);
}

Sequence SampleCounter::leave() {
    // The wait runs on scaled time, so Freeze(true) also holds back the scene change.
    co_await wait_seconds(1);
    engine().load_scene("SampleEnd");
}

} // namespace furrow
