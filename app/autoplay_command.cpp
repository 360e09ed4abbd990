#include "app/autoplay_command.h"

#include <ostream>

namespace furrow {

int run_autoplay(Engine&, const RunnerOptions&, std::ostream&, std::ostream& err) {
    err << "furrow: --autoplay is not built yet\n";
    return exit_failed;
}

} // namespace furrow
