// `furrow inspect`: the scenes, and one scene's objects, fields and operations as a play
// script names them.
#include "app/inspect_command.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <sstream>

namespace furrow::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Inspected {
    // Neither exit code the tests expect is -1, so a result that was never filled in cannot pass.
    int code = -1;
    std::string out, err;
};

// Each call has its own streams and options, so the text of one run never mixes with that of
// another.
Inspected inspect(const std::string& scene) {
    InspectOptions options;
    options.scene = scene;
    options.scene_dir = test_scene_dir();
    std::ostringstream out, err;
    Inspected i;
    i.code = run_inspect_command(options, out, err);
    i.out = out.str();
    i.err = err.str();
    return i;
}

TEST(InspectCommand, ListsTheScenesInBuildOrderThenTheOthers) {
    const Inspected i = inspect("");
    EXPECT_EQ(i.code, 0);
    EXPECT_THAT(i.out, HasSubstr("  0  First\n  1  Second\n  2  Farm\n"));
    EXPECT_THAT(i.out, HasSubstr("other scenes (load NAME):\n  BadSyntax\n"));
    // No line may end in "build": the file of that name holds the build order and is not itself a
    // scene.
    EXPECT_THAT(i.out, Not(HasSubstr("build\n")));
}

TEST(InspectCommand, ShowsEachObjectWithItsFieldsValuesAndOperations) {
    const Inspected i = inspect("First");
    EXPECT_EQ(i.code, 0) << i.err;
    EXPECT_THAT(i.out, HasSubstr("scene First (build index 0)"));
    // The two literals join into one run of text, so this also fixes the order: Recorder and its
    // label come first, and Sampler follows with nothing between.
    EXPECT_THAT(i.out, HasSubstr("\n/Manager  #GameController\n  Recorder\n"
                                 "    label = \"manager\"  (text)\n  Sampler\n"));
    EXPECT_THAT(i.out, HasSubstr("    count = 7  (int)\n"));
    EXPECT_THAT(i.out, HasSubstr("    target = /Props/Crate  (reference)\n"));
    EXPECT_THAT(i.out, HasSubstr("    total = 0  (int, class-wide)\n"));
    EXPECT_THAT(i.out, HasSubstr("    Ping()\n"));
    EXPECT_THAT(i.out, HasSubstr("    Add(int)\n"));
    EXPECT_THAT(i.out, HasSubstr("\n/Props/Hidden  (inactive)\n"));
}

TEST(InspectCommand, AnUnknownSceneIsNamedWithTheNearestOne) {
    const Inspected i = inspect("Frist");
    EXPECT_EQ(i.code, 1);
    EXPECT_EQ(i.err, "furrow inspect: unknown scene \"Frist\" (did you mean \"First\"?); "
                     "furrow inspect lists them\n");
    // The listing above shows BadSyntax as a known name, yet a scene that cannot be read ends with
    // the same code as an unknown one.
    EXPECT_EQ(inspect("BadSyntax").code, 1);
}

} // namespace
} // namespace furrow::testing
