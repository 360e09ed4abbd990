// The `furrow` executable.
#include "app/runner.h"

#include <iostream>

int main(int argc, char** argv) {
    furrow::RunnerOptions options;
    if (auto code = furrow::parse_command_line(argc, argv, options, std::cout, std::cerr))
        return *code;
    return furrow::run(options, std::cout, std::cerr);
}
