// The `furrow` executable.
#include "app/runner.h"
#include "app/window/window_frontend.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    // Past a file size limit a write fails with EFBIG, and the run says which file, rather
    // than the signal ending the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    furrow::RunnerOptions options;
    if (auto code = furrow::parse_command_line(argc, argv, options, std::cout, std::cerr))
        return *code;
    // The window outlives the engine of the run, so its GL objects go last.
    std::unique_ptr<furrow::WindowFrontend> window;
    if (options.window) window = furrow::make_window_frontend();
    return furrow::run(options, std::cout, std::cerr, window.get());
}
