/*
 * Entries raise a count declared as a field, while exits only log, so the count is a running total
 * and not the number of triggers currently overlapped.
 */
#include "tests/samples/sample_contact_log.h"

#include "platform/physics/collider.h"

namespace furrow {

FURROW_COMPONENT(SampleContactLog);

void SampleContactLog::declare(Declaration& d) {
    d.field("entered", entered);
}

void SampleContactLog::OnTriggerEnter(Collider& other) {
    ++entered;
    log_info("entered " + other.game_object().tag());
}

void SampleContactLog::OnTriggerExit(Collider& other) {
    log_info("left " + other.game_object().tag());
}

} // namespace furrow
