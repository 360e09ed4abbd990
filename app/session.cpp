#include "app/session.h"

#include <ostream>

namespace furrow {

int run_session(Engine&, const RunnerOptions&, std::ostream&, std::ostream& err) {
    err << "furrow: --session is not built yet\n";
    return exit_failed;
}

} // namespace furrow
