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

// The outcome of one run. The code starts at -1, so a result that was never filled in matches
// neither the 0 nor the 1 the tests expect.
struct Inspected {
    int code = -1;
    std::string out, err;
};

// Runs the command in process, with string streams standing in for the two outputs. An empty scene
// asks for the list of scenes; an empty prefix or component leaves that filter off.
Inspected inspect(const std::string& scene, const std::string& prefix = "",
                  const std::string& component = "") {
    InspectOptions options;
    options.scene = scene;
    options.path_prefix = prefix;
    options.component = component;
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
    // The build order is kept in a file among the scenes, and its name must not be listed as one.
    EXPECT_THAT(i.out, Not(HasSubstr("build\n")));
}

TEST(InspectCommand, ShowsEachObjectWithItsFieldsValuesAndOperations) {
    const Inspected i = inspect("First");
    EXPECT_EQ(i.code, 0) << i.err;
    EXPECT_THAT(i.out, HasSubstr("scene First (build index 0)"));
    // One string across several lines pins order and indentation together: object, component at
    // two spaces, field at four, then the next component directly after Recorder's only field.
    EXPECT_THAT(i.out, HasSubstr("\n/Manager  #GameController\n  Recorder\n"
                                 "    label = \"manager\"  (text)\n  Sampler\n"));
    EXPECT_THAT(i.out, HasSubstr("    count = 7  (int)\n"));
    EXPECT_THAT(i.out, HasSubstr("    target = /Props/Crate  (reference)\n"));
    EXPECT_THAT(i.out, HasSubstr("    total = 0  (int, class-wide)\n"));
    EXPECT_THAT(i.out, HasSubstr("    Ping()\n"));
    EXPECT_THAT(i.out, HasSubstr("    Add(int)\n"));
    EXPECT_THAT(i.out, HasSubstr("\n/Props/Hidden  (inactive)\n"));
}

TEST(InspectCommand, APathAndAClassNarrowTheListing) {
    const Inspected props = inspect("First", "/Props");
    EXPECT_EQ(props.code, 0) << props.err;
    EXPECT_THAT(props.out, HasSubstr("\n/Props/Hidden  (inactive)\n"));
    EXPECT_THAT(props.out, Not(HasSubstr("/Manager")));
    // A prefix names whole path steps: /Prop is not /Props.
    EXPECT_EQ(inspect("First", "/Prop").code, 1);

    const Inspected sampler = inspect("First", "", "Sampler");
    EXPECT_EQ(sampler.code, 0) << sampler.err;
    // The object's heading stays as context for the matching component, while its other components
    // go. Objects without the class vanish altogether, heading included.
    EXPECT_THAT(sampler.out, HasSubstr("\n/Manager  #GameController\n  Sampler\n"));
    EXPECT_THAT(sampler.out, Not(HasSubstr("Recorder")));
    EXPECT_THAT(sampler.out, Not(HasSubstr("/Props/Hidden")));

    // Two swapped letters: a class that matches nothing is an error with a suggestion, not an
    // empty listing with exit 0.
    const Inspected typo = inspect("First", "", "Sampelr");
    EXPECT_EQ(typo.code, 1);
    EXPECT_THAT(typo.err,
                HasSubstr("no component Sampelr in scene First (did you mean \"Sampler\"?)"));
}

TEST(InspectCommand, AnUnknownSceneIsNamedWithTheNearestOne) {
    const Inspected i = inspect("Frist");
    EXPECT_EQ(i.code, 1);
    EXPECT_EQ(i.err, "furrow inspect: unknown scene \"Frist\" (did you mean \"First\"?); "
                     "furrow inspect lists them\n");
    // BadSyntax appears in the list of scenes, yet inspecting it fails: being listed does not mean
    // that a scene loads.
    EXPECT_EQ(inspect("BadSyntax").code, 1);
}

} // namespace
} // namespace furrow::testing
