// The crash-reporting service's one setting the game uses: whether uncaught
// exceptions are reported as fatal. A stand-in of ours; nothing is sent anywhere.
#pragma once

namespace furrow {

class CrashReporting {
public:
    // Class-wide, like the service's own setting; back to false for each test.
    static void set_report_uncaught_exceptions_as_fatal(bool fatal);
    static bool report_uncaught_exceptions_as_fatal();
};

} // namespace furrow
