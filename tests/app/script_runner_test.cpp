// Play scripts run in process against small test components.
#include "platform/store/store.h"
#include "tests/app/script_fixture.h"
#include "tests/support/sample_components.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Writes what it is told to the log.
class Talker : public Component {
public:
    // Scripts call these by the names given here, as in `call Talker.Say`. They differ in log
    // level, which shows as "info: " or "error: " in the run's output.
    void declare(Declaration& d) override {
        d.operation("Say", &Talker::Say).operation("Complain", &Talker::Complain);
    }
    void Say(std::string text) { log_info(text); }
    void Complain(std::string text) { log_error(text); }
};
FURROW_COMPONENT(Talker);

using ScriptRunTest = ScriptTest;

// `total` belongs to the class, so it can be set and read with no Sampler in the scene. `count`
// lives in an instance, and with none active the line has no target.
TEST_F(ScriptRunTest, ClassWideFieldsNeedNoInstanceButSceneFieldsDo) {
    EXPECT_EQ(run("set Sampler.total 5\nexpect field Sampler.total 5"), 0) << err.str();
    EXPECT_EQ(Sampler::total.get(), 5);
    // The exit code tells the outcomes apart: 0 when the checks pass, 1 when a check fails, 2 when
    // the script itself is in error.
    EXPECT_EQ(run("set Sampler.count 1"), 2);
    EXPECT_EQ(err.str(), "script error: line 1: no active Sampler\n");
}

TEST_F(ScriptRunTest, SetsFieldsOfEveryKind) {
    auto* s = make_with<Sampler>("Manager");
    make("Props");
    s->prices = {100, 200};
    // An indexed `set` replaces an entry and does not grow the list, so both entries have to exist
    // before points[0] can be set.
    s->points.resize(2);
    const int code = run(R"(
set Sampler.flag true
set Sampler.count -3
set Sampler.speed 2.5
set Sampler.text "two words"
set Sampler.offset (1,2,3)
set Sampler.tint (1,0.5,0)
set Sampler.turn (0,90,0)
set Sampler.target /Props
set Sampler.peer /Manager
set Sampler.prices[1] 250
set Sampler.points[0] /Props
expect field Sampler.turn (0,90,0)
expect field Sampler.target /Props
expect field Sampler.prices [100,250]
set Sampler.target null
)");
    ASSERT_EQ(code, 0) << err.str();
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->count, -3);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->text, "two words");
    EXPECT_EQ(s->offset, Vec3(1, 2, 3));
    // The script gave tint three numbers, and alpha has to come out as 1.
    EXPECT_FLOAT_EQ(s->tint.a, 1);
    // The angles are stored as a quaternion and turned back into degrees here, so a small rounding
    // error is allowed for.
    EXPECT_NEAR(s->turn.euler_angles().y, 90, 1e-3);
    // The script checked that target was /Props and then set it to null in its last line.
    EXPECT_FALSE(s->target);
    // The path /Manager names an object, but peer refers to a Sampler, so the setter has to find
    // that component on the object.
    EXPECT_EQ(s->peer.get(), s);
    EXPECT_THAT(s->prices, ElementsAre(100, 250));
    EXPECT_EQ(s->points[0].get(), engine.find("/Props"));
}

TEST_F(ScriptRunTest, BadTargetsAndValuesAreScriptErrors) {
    auto* s = make_with<Sampler>("Manager");
    s->prices = {1, 2};
    // An inactive instance is not a candidate, so `Sampler.` still means the one on Manager in the
    // cases below, with no complaint about several.
    make_with<Sampler>("Other")->game_object().set_active(false);
    // The limits quoted in the messages belong together: 86400 is the seconds in a day, and
    // 5184000 is that many seconds at 60 frames each.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"set Sampler.prices[2] 5", "Sampler.prices has 2 entries, no entry 2"},
        {"set Sampler.count[0] 5", "Sampler.count is not a list"},
        {"set Sampler.count \"5\"", "cannot set Sampler.count (int) to 5: expected a number"},
        {"set Sampler.target /Nowhere",
         "cannot set Sampler.target (reference) to /Nowhere: no object at \"/Nowhere\""},
        {"set Sampler 5", "expected CLASS.FIELD, not Sampler"},
        {"set /Manager 5", "expected CLASS.FIELD, not /Manager"},
        {"call Sampler.Add \"x\"", "Add takes a whole number"},
        {"call Sampler.Add", "Add takes a whole number"},
        {"call Sampler.Ping 1", "Ping takes no argument"},
        {"call Sampler.count", "Sampler has no operation count"},
        {"expect active Sampler maybe", "expected true or false, not \"maybe\""},
        {"key Space pressed", "expected down or up, not \"pressed\""},
        {"key Spcae down",
         "unknown key \"Spcae\" (the keys are \"Space\", \"LeftShift\", \"Escape\", \"F1\", "
         "\"M\")"},
        {"axis Horizontl 1", "unknown axis \"Horizontl\" (the axes are \"Horizontal\", "
                             "\"Vertical\", \"Mouse X\", \"Mouse Y\", \"Mouse ScrollWheel\")"},
        {"axis Vertical 1e308", "number out of range: 1e308"},
        {"axis Vertical 1.5", "expected a number from -1 to 1, not 1.5"},
        {"axis \"Mouse X\" -2000", "expected a number from -1000 to 1000, not -2000"},
        {"drive 2 0 1", "expected a number from -1 to 1, not 2"},
        {"wait 1e9", "expected a number up to 86400 (a day), not 1e9"},
        {"frames -1", "frames takes 0 or more"},
        {"frames 2000000000", "frames takes up to 5184000 (a day of frames), not 2000000000"},
        {"until active /Manager 0", "a time limit is more than 0 seconds"},
        {"expect text /Manager \"x\"", "no Text at /Manager"},
        {"press /Nowhere", "nothing at /Nowhere"},
        {"expect field Sampler.target.x 1", "Sampler.target is null"},
        {"load \"../First\"", "unknown scene \"../First\""},
    };
    // The cases share one engine, and later ones rely on earlier ones having changed nothing.
    // Sampler.target is still null near the end because setting it to /Nowhere failed.
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), 2) << c.line;
        EXPECT_EQ(err.str(), "script error: line 1: " + std::string(c.error) + "\n") << c.line;
    }
}

// A level's horn is the clip on the audio source the manager refers to: scripts reach
// it as Manager.horn.clip.
TEST_F(ScriptRunTest, FollowsReferenceFieldsToTheirComponentsFields) {
    auto* s = make_with<Sampler>("Manager");
    auto* other = make_with<Sampler>("Other");
    // Other is switched off so that `Sampler` alone keeps meaning Manager's. It can still be
    // reached through peer, since following a reference does not ask whether the object is active.
    other->game_object().set_active(false);
    other->count = 7;
    s->peer = Ref<Sampler>(other);
    s->target = Ref<GameObject>(engine.find("/Other"));
    // Other's own peer was never set, so the path peer.peer ends in null. Reading that null is
    // fine; going one field further through it is an error, as the second case below shows.
    ASSERT_EQ(run("expect field Sampler.peer.count 7\nset Sampler.peer.count 8\n"
                  "expect field Sampler.peer.peer null"),
              0)
        << err.str();
    EXPECT_EQ(other->count, 8);
    // The message names the path as far as it could be followed: for peer.peer.count that is
    // Sampler.peer.peer, the reference that turned out null.
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"expect field Sampler.target.count 1", "Sampler.target holds an object, not a component"},
        {"expect field Sampler.peer.peer.count 1", "Sampler.peer.peer is null"},
        {"expect field Sampler.count.x 1", "Sampler.count is not a reference"},
        {"expect field Sampler.peer.nothing 1", "Sampler.peer (Sampler) has no field nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), 2) << c.line;
        EXPECT_EQ(err.str(), "script error: line 1: " + std::string(c.error) + "\n") << c.line;
    }
}

// The five calls cover no argument, text, a whole number, true or false, and a fraction. Speed
// starts at 2 so that scaling by 1.5 gives the 3 checked at the end.
TEST_F(ScriptRunTest, CallsOperationsWithEachKindOfArgument) {
    auto* s = make_with<Sampler>("Manager");
    s->speed = 2;
    ASSERT_EQ(run("call Sampler.Ping\ncall Sampler.Say \"hi there\"\ncall Sampler.Add 4\n"
                  "call Sampler.Toggle true\ncall Sampler.Scale 1.5"),
              0)
        << err.str();
    EXPECT_THAT(s->heard, ElementsAre("Ping", "hi there"));
    EXPECT_EQ(Sampler::total.get(), 4);
    EXPECT_TRUE(s->flag);
    EXPECT_FLOAT_EQ(s->speed, 3);
}

// A class name must pick out one active instance, and the message lists the paths of all it found
// so that the writer can tell them apart. B sits under Group to show that the full path is
// printed.
TEST_F(ScriptRunTest, SeveralActiveInstancesAreNamedInTheError) {
    make_with<Sampler>("A");
    make_with<Sampler>("B", make("Group"));
    EXPECT_EQ(run("call Sampler.Ping"), 2);
    EXPECT_THAT(err.str(), HasSubstr("2 active Sampler (on /A /Group/B)"));
    // Even a check that could be answered yes is refused while the name is ambiguous: it ends as a
    // script error with code 2, not as a pass.
    EXPECT_EQ(run("expect active Sampler true"), 2);
}

// Switching off the parent makes the child count as inactive although nobody touched the child. A
// path with no object also counts as not active here, whereas `press` on a missing path is a
// script error.
TEST_F(ScriptRunTest, ActiveMeansActiveInTheHierarchy) {
    GameObject* parent = make("Parent");
    make_with<Sampler>("Child", parent);
    parent->set_active(false);
    EXPECT_EQ(run("expect active /Parent/Child false\nexpect active Sampler false\n"
                  "expect active /Missing false"),
              0)
        << out.str() << err.str();
    parent->set_active(true);
    EXPECT_EQ(run("expect active /Parent/Child true\nexpect active Sampler true"), 0) << out.str();
}

TEST_F(ScriptRunTest, PrintsLogLinesChecksAndSummaryInOrder) {
    make_with<Talker>("Talker");
    log_info("before the run"); // written before the run began: not counted
    // In the raw string \n is two characters, which the word splitter turns into a real line
    // break. The log then holds a two-line message, and `expect log` must decode its own text the
    // same way to find it.
    const int code = run(R"(call Talker.Say "two\nlines"
expect log "two\nlines"
call Talker.Complain "bad \"thing\""
expect logcount "bad \"thing\"" 2
expect nolog "before the run")");
    EXPECT_EQ(code, 1);
    // Output escapes the line break again, so a logged message takes one line and "ok:" or
    // "FAILED" stays at the start of its own. Passing checks print just their line number; a
    // failing one adds what was expected and what was found.
    EXPECT_EQ(out.str(), "info: two\\nlines\n"
                         "ok: line 2\n"
                         "error: bad \"thing\"\n"
                         "FAILED line 4: expected 2 log lines \"bad \\\"thing\\\"\" found 1\n"
                         "ok: line 5\n"
                         "2 passed, 1 failed\n");
}

TEST_F(ScriptRunTest, ABadLineStopsTheScriptBeforeAnythingRuns) {
    EXPECT_EQ(run("frames 5\nexpect scene First\nfly away"), 2);
    EXPECT_EQ(engine.time().frame_count(), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "script error: line 3: unknown command \"fly\"\n");
    // A known command with its argument missing answers with its usage instead of "unknown
    // command".
    EXPECT_EQ(run("frames"), 2);
    EXPECT_EQ(err.str(), "script error: line 1: usage: frames N\n");
}

TEST_F(ScriptRunTest, UntilStopsAtTheLimit) {
    GameObject* later = make("Later");
    later->set_active(false);
    // Running out of time is a failed check with code 1, not a script error. The limit is in
    // engine time, so the clock must stand at 1.5 s afterwards.
    EXPECT_EQ(run("until active /Later 1.5"), 1);
    EXPECT_NEAR(engine.time().real_time(), 1.5, 1e-4);
    EXPECT_THAT(
        out.str(),
        HasSubstr("FAILED line 1: expected /Later active and started within 1.5 s found inactive"));
    later->set_active(true);
    // The count carries over from the wait that failed, so the next check compares against this
    // value, not against 0.
    const auto frames_before = engine.time().frame_count();
    EXPECT_EQ(run("until active /Later"), 0);
    EXPECT_EQ(engine.time().frame_count(), frames_before); // already there: no frame runs
}

// `boot` and `load` have switched scenes by the time the next line runs, so the checks after them
// need no wait.
TEST_F(ScriptRunTest, LoadsAndWaitsForScenes) {
    EXPECT_EQ(run("boot\nexpect scene First\nexpect field Recorder.label \"manager\"\n"
                  "load Second\nexpect scene Second"),
              0)
        << out.str() << err.str();
    // Asked of the engine directly, the change of scene waits for a frame, unlike the script's
    // `load`. That is what gives `until scene` something to wait for.
    engine.load_scene("Farm");
    EXPECT_EQ(run("until scene Farm 1"), 0) << out.str();
    // The frame that switched, and the scene's first frame with its Start.
    EXPECT_EQ(engine.time().frame_count(), 2);
}

// `until scene` and `until active` return once what arrived has had its Start, so the
// checks after them see what Start set up; what is already started costs no frame.
TEST_F(ScriptRunTest, UntilSceneAndUntilActiveReturnOnceStartHasRun) {
    // Recorder keeps one shared list of calls written as label:event, so "manager:Start" appears
    // in it once that component has started.
    auto started = [](const char* label) {
        const auto& calls = Recorder::calls.get();
        return std::find(calls.begin(), calls.end(), std::string(label) + ":Start") != calls.end();
    };
    // `load` counts no frame by itself. The single frame found below is the one `until` ran to let
    // Start happen, and repeating the `until` adds none.
    ASSERT_EQ(run("load First\nuntil scene First"), 0) << out.str() << err.str();
    EXPECT_TRUE(started("manager"));
    EXPECT_EQ(engine.time().frame_count(), 1);
    EXPECT_EQ(run("until scene First"), 0);
    EXPECT_EQ(engine.time().frame_count(), 1);

    engine.find("/Props/Hidden")->set_active(true);
    // Activating the object does not call Start by itself. Checking that here makes sure it is the
    // `until` below, with its one extra frame, that brings Start about.
    EXPECT_FALSE(started("hidden"));
    EXPECT_EQ(run("until active /Props/Hidden"), 0) << out.str();
    EXPECT_TRUE(started("hidden"));
    EXPECT_EQ(engine.time().frame_count(), 2);
}

// A name gets a suggestion when something close exists, and none when nothing is: "fly" and
// /Manager/Nothing are reported plainly. The names searched are those that fit the place:
// commands, classes, the class's operations or fields, object paths, scenes.
TEST_F(ScriptRunTest, SlipsOfTheKeyboardGetTheNearestName) {
    make_with<Sampler>("Manager");
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"pres /Manager", "unknown command \"pres\" (did you mean \"press\"?)"},
        {"expcet log \"x\"", "unknown command \"expcet\" (did you mean \"expect log\"?)"},
        {"expect feild Sampler.count 1",
         "unknown command \"expect feild\" (did you mean \"expect field\"?)"},
        {"fly away", "unknown command \"fly\""},
        {"call Samplr.Ping", "unknown class Samplr (did you mean \"Sampler\"?)"},
        {"call Sampler.Pingg", "Sampler has no operation Pingg (did you mean \"Ping\"?)"},
        {"expect field Sampler.cuont 1", "Sampler has no field cuont (did you mean \"count\"?)"},
        {"press /Managr", "nothing at /Managr (did you mean \"/Manager\"?)"},
        {"press /Manager/Nothing", "nothing at /Manager/Nothing"},
        {"load Frist", "unknown scene \"Frist\" (did you mean \"First\"?)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), 2) << c.line;
        EXPECT_EQ(err.str(), "script error: line 1: " + std::string(c.error) + "\n") << c.line;
    }
}

// Store commands take the game's own keys, so a slip cannot read 0 and pass; a key of one's own
// is written raw.
TEST_F(ScriptRunTest, StoreKeysAreTheGamesOrWrittenRaw) {
    // This hint follows each refusal of an unknown key, whether or not a similar key was found.
    // The last two cases lack it because there the form of the command is wrong, not the key.
    const std::string own =
        "; for a key of your own write it raw: store set raw KEY INT, expect store raw KEY INT";
    const struct {
        const char* line;
        std::string error;
    } refused[] = {
        {"expect store totalBalanse 0",
         "the game keeps no store key \"totalBalanse\" (did you mean \"totalBalance\"?)" + own},
        {"store set LevelPlayd3 1",
         "the game keeps no store key \"LevelPlayd3\" (did you mean \"LevelPlayed3\"?)" + own},
        {"store set 2tractorwhel 1",
         "the game keeps no store key \"2tractorwhel\" (did you mean \"2tractorwheel\"?)" + own},
        // Composed keys are joined with plain numbers only.
        {"expect store LevelPlayed03 0",
         "the game keeps no store key \"LevelPlayed03\" (did you mean \"LevelPlayed3\"?)" + own},
        {"expect store Vehicle-1 0",
         "the game keeps no store key \"Vehicle-1\" (did you mean \"Vehicle1\"?)" + own},
        {"store set MyCounter 1", "the game keeps no store key \"MyCounter\"" + own},
        {"store set raw MyCounter", "raw takes KEY INT"},
        {"expect store totalBalance 0 1", "a store key and INT, nothing more"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(run(c.line), 2) << c.line;
        EXPECT_EQ(err.str(), "script error: line 1: " + c.error + "\n") << c.line;
    }
    // A refused `store set` must leave no trace of the misspelt key in the store.
    EXPECT_FALSE(engine.store().has("LevelPlayd3"));

    // The accepted keys include fixed names and ones ending in a number, such as LevelNocARGO12.
    // `raw` skips the check on the name but uses the same store, so the last line reads the
    // totalBalance written by the first.
    EXPECT_EQ(run("store set totalBalance 5\n"
                  "store set LevelNocARGO12 1\n"
                  "store set 3stering 1\n"
                  "store set raw MyCounter 7\n"
                  "expect store totalBalance 5\n"
                  "expect store LevelNocARGO12 1\n"
                  "expect store 3stering 1\n"
                  "expect store raw MyCounter 7\n"
                  "expect store raw totalBalance 5\n"),
              0)
        << out.str() << err.str();
    EXPECT_EQ(engine.store().get("MyCounter"), 7);
}

// A command nobody wrote up is one a newcomer cannot find: every name in the
// table opens a row of the language's page (or the editor's page, which the
// language's page sends the editing commands to), as `NAME ...` in its first column.
TEST(ScriptCommands, EveryCommandHasARowInThePlayScriptPage) {
    // Collects the first column of the table rows in both pages, to be searched below for the
    // command names.
    std::vector<std::string> first_columns;
    for (const char* page : {"play-scripts.md", "editor.md"}) {
        std::ifstream in(std::filesystem::path(FURROW_SOURCE_DIR) / "docs" / page);
        // An unreadable page ends the test here; otherwise every command described on it would be
        // reported as having no row.
        ASSERT_TRUE(in) << "docs/" << page;
        // Table rows whose first cell opens with a backtick are kept up to the next " | ". The
        // search starts at position 2 to get past the row's own opening bar, so "| `frames N` |
        // Runs N frames |" is kept as "| `frames N`".
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("| `"))
                first_columns.push_back(line.substr(0, line.find(" | ", 2)));
    }
    for (const CommandSpec* spec : all_commands()) {
        const auto documented = [&](const std::string& column) {
            // The name as a whole word: `expect log` does not document `expect`.
            for (std::size_t at = column.find(spec->name); at != std::string::npos;
                 at = column.find(spec->name, at + 1)) {
                // The ends of the column count as spaces, so a name that reaches the very end has
                // a boundary there and nothing is read outside the string.
                const char before = at == 0 ? ' ' : column[at - 1];
                const std::size_t end = at + spec->name.size();
                const char after = end < column.size() ? column[end] : ' ';
                // The characters on both sides decide. In "| `frames N`" the name frames has a
                // backtick before it and a space after it, so it counts. In "| `expect logcount`"
                // the text "expect log" is followed by a c, so that row does not document `expect
                // log`, and the search moves on.
                if ((before == '`' || before == ' ') &&
                    (after == '`' || after == ' ' || after == ','))
                    return true;
            }
            return false;
        };
        // A missing row does not stop the loop, so one run lists all the commands still to be
        // written up.
        EXPECT_TRUE(std::any_of(first_columns.begin(), first_columns.end(), documented))
            << "\"" << spec->name << "\" has no row in docs/play-scripts.md or docs/editor.md";
    }
}

} // namespace
} // namespace furrow::testing
