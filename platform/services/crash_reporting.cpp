/*
 * Keeps one flag in a function-local static, built as false on first use, so the static setter and
 * getter share it.
 */
#include "platform/services/crash_reporting.h"

#include "platform/core/shared_state.h"

namespace furrow {

namespace {
Shared<bool>& fatal_setting() {
    static Shared<bool> fatal{false};
    return fatal;
}
} // namespace

void CrashReporting::set_report_uncaught_exceptions_as_fatal(bool fatal) {
    fatal_setting() = fatal;
}

bool CrashReporting::report_uncaught_exceptions_as_fatal() {
    return fatal_setting();
}

} // namespace furrow
