// `furrow_samples`: the game's executable with the sample components and their scenes, for
// the play-script language's own scenarios. The shipped `furrow` has neither.
#include "app/runner.h"

#include <iostream>

int main(int argc, char** argv) {
    furrow::RunnerOptions options;
    if (auto code = furrow::parse_command_line(argc, argv, options, std::cout, std::cerr))
        return *code;
    options.scene_dir = FURROW_SAMPLE_SCENE_DIR;
    return furrow::run(options, std::cout, std::cerr, nullptr);
}
