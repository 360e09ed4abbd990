// Editing a level on the live game scenes: every edit is one step of undo and redo that
// restores the text byte for byte and the built objects with it, an edit rewrites only its
// own lines, errors name the object and field and leave the scene as it was, and the level
// checks pass on every level the game ships and catch what breaks one.
#include "core/keys.h"
#include "editor/edit_session.h"
#include "editor/level_checks.h"
#include "environment/farm_models.h"
#include "platform/core/game_object.h"
#include "platform/store/store.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace furrow {
namespace {

namespace fs = std::filesystem;

// A copy of the game's scenes the tests may save into.
class SceneCopy {
public:
    // The process id and the counter together give each copy its own folder, so test processes
    // running side by side and several fixtures in one process never share files.
    SceneCopy() {
        dir_ = fs::temp_directory_path() /
               ("edit_session_" + std::to_string(::getpid()) + "_" + std::to_string(count_++));
        // Clears what an earlier run with the same process id may have left behind, since the
        // recursive copy would otherwise meet files already there.
        fs::remove_all(dir_);
        fs::copy(testing::game_scene_dir(), dir_, fs::copy_options::recursive);
    }
    ~SceneCopy() {
        // The error_code overload reports failure without throwing, which matters in a destructor;
        // a folder that can't be removed is simply left.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    static inline int count_ = 0;
    fs::path dir_;
};

// Made before the engine, which reads the copy.
struct WithSceneCopy {
    SceneCopy copy;
};

// Base order matters here: bases are built left to right, so the copy exists by the time
// EngineTest is given its folder, and is deleted only after the engine is gone. A plain member
// would be built after both bases, too late to pass on.
class EditSessionTest : protected WithSceneCopy, public testing::EngineTest {
protected:
    EditSessionTest() : EngineTest(copy.dir()) {}

    // Stores the level before loading, so the scene comes up on that level, and runs two frames
    // before the session is made. The returned reference lasts until the next call, which replaces
    // the session.
    EditSession& open(std::string_view scene = "StoryMode", int level = 0) {
        engine.store().set(keys::story_level, level);
        EXPECT_TRUE(engine.load_scene_now(scene)) << engine.last_load_error();
        frames(2);
        session = std::make_unique<EditSession>(engine);
        return *session;
    }

    // Reads the built object rather than the text, so a test can tell whether an edit reached the
    // engine. A missing object records a failure and yields the zero vector, which lets the test
    // go on without a null pointer. The position is relative to the parent.
    Vec3 live_position(std::string_view path) {
        const GameObject* o = engine.find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->local_position() : Vec3{};
    }

    // Holds a reference into the engine's world, and as a member of the derived class it is
    // destroyed before the EngineTest base.
    std::unique_ptr<EditSession> session;
};

std::size_t lines_differing(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string l, m;
    std::size_t n = 0;
    while (true) {
        const bool more_x = static_cast<bool>(std::getline(x, l));
        const bool more_y = static_cast<bool>(std::getline(y, m));
        if (!more_x && !more_y) return n;
        // Once one text has run out, every line left in the other counts as a difference.
        n += (more_x != more_y || l != m) ? 1 : 0;
    }
}

// The kinds of edit a level maker makes, applied in turn to the level's objects.
struct MixedEdit {
    // Serves as the trace label, and the undo test also compares it to spot the edit that can take
    // two steps, so renaming "duplicate then delete" means changing both places.
    const char* what;
    std::function<void(EditSession&, int step)> apply;
};

// The order matters: the first four are placements standing in the level, the fifth is an object
// inside the first one's prefab. Edits that index with i % 4 leave the fifth out, those with i % 5
// include it.
const char* const targets[] = {"/Levels/Level0/Checkpoint", "/Levels/Level0/Checkpoint2",
                               "/Levels/Level0/Finish", "/Levels/Level0/Fail",
                               "/Levels/Level0/Checkpoint/Marker"};

// Seven kinds, picked by step % 7. As 7 shares no factor with 4 or 5, each kind moves on to a
// different target every time its turn comes: the moves at steps 0, 7, 14, 21 and 28 take targets
// 0, 2, 4, 1 and 3.
const MixedEdit mixed_edits[] = {
    {"move",
     [](EditSession& s, int i) {
         // The extra half keeps even step 0 a real change, as the checkpoint ships at (0, 1, 30)
         // and goes to (0, 1, 30.5).
         s.move(targets[i % 5], {static_cast<float>(i), 1, 30.5f + static_cast<float>(i)});
     }},
    {"turn", [](EditSession& s, int i) { s.turn(targets[i % 5], 15.0f * static_cast<float>(i)); }},
    {"scale",
     [](EditSession& s, int i) {
         // The scale is the same at every step, so step 30 gives Finish what step 2 already gave
         // it. That must still count as one undo step, because the walk back undoes once for each
         // recorded text.
         s.scale(targets[i % 4], {1, 1.5f, 1});
     }},
    {"place",
     [](EditSession& s, int i) {
         static const char* kinds[] = {"checkpoint", "model_tree", "fail", "route_arrow",
                                       "model_hay_bale"};
         s.place(kinds[i % 5], {-40.0f - static_cast<float>(i), 0, 20});
     }},
    {"set",
     [](EditSession& s, int i) {
         // This kind comes round every seven steps, so i switches between even and odd and the
         // value changes each time.
         s.set("/Levels/Level0/Checkpoint", "CheckpointsNC", "totalcoin",
               FieldValue(i % 2 ? "/Canvas/Ui/Coins" : "/Canvas/Panel2/EarnedCoins"));
     }},
    {"duplicate then delete",
     [](EditSession& s, int i) {
         // The returned path is the copy's own, so the removal hits the copy and the original
         // target stays for later steps. Of this kind's turns, only steps 12 and 33 divide by 3
         // and delete.
         const std::string copy = s.duplicate(targets[i % 4]);
         if (i % 3 == 0) s.remove(copy);
     }},
    {"start point",
     [](EditSession& s, int i) {
         s.place(i % 2 ? "vehicle_start" : "farmer_start", {static_cast<float>(i), 0, -2});
     }},
};

// Fifty edits of every kind: undo walks back through each text exactly, the built objects
// with it, and redo walks forward again.
TEST_F(EditSessionTest, UndoAndRedoRestoreEveryStepOfFiftyMixedEdits) {
    EditSession& s = open();
    // The index into this list equals the number of undo steps taken: entry 0 is the unedited
    // text, and "(between)" fills the slot of a state that was never captured. Fifty edits, two of
    // them double, make 53 entries.
    std::vector<std::string> texts{s.scene().text().text()};
    for (int i = 0; i < 50; ++i) {
        const MixedEdit& e = mixed_edits[static_cast<std::size_t>(i) % std::size(mixed_edits)];
        SCOPED_TRACE(std::string(e.what) + " at step " + std::to_string(i));
        e.apply(s, i);
        // Duplicate-then-delete is two steps of undo.
        if (std::string(e.what) == "duplicate then delete" && i % 3 == 0)
            texts.push_back("(between)");
        texts.push_back(s.scene().text().text());
    }
    const std::string last_marker = "/Levels/Level0/Checkpoint";
    // Taken after all edits. The last move of this object is step 35, which leaves it at (35, 1,
    // 65.5).
    const Vec3 moved = live_position(last_marker);
    // The text's own steps first (each one built when it was made), then the scene built from
    // where the walk ends, and the session's own undo and redo at both ends.
    for (std::size_t back = texts.size() - 1; back-- > 1;) {
        ASSERT_TRUE(s.scene().undo());
        if (texts[back] != "(between)") {
            ASSERT_EQ(s.scene().text().text(), texts[back]) << back;
        }
    }
    // Undoes the last remaining step through the session, which also rebuilds the objects; the
    // checkpoint is then back at its shipped place although the loop above touched only the text.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(s.scene().text().text(), texts.front());
    EXPECT_FALSE(s.undo());
    EXPECT_EQ(live_position(last_marker), (Vec3{0, 1, 30}));
    ASSERT_TRUE(s.redo());
    // Starts at 2 because the session's redo just above already moved forward to entry 1.
    for (std::size_t forward = 2; forward < texts.size(); ++forward) {
        ASSERT_TRUE(s.scene().redo());
        if (texts[forward] != "(between)") {
            ASSERT_EQ(s.scene().text().text(), texts[forward]) << forward;
        }
    }
    EXPECT_FALSE(s.redo());
    // The text-only redos left the live objects behind, so they are built again before their
    // position is compared.
    s.rebuild();
    EXPECT_EQ(live_position(last_marker), moved);
}

TEST_F(EditSessionTest, AnEditRewritesOnlyItsOwnLinesAndTheSavedFileLoads) {
    EditSession& s = open();
    // A level's own objects stand in its row of the mode's table.
    const std::string scene = read_text_file(copy.dir() / "StoryMode.json");
    const std::string before = read_text_file(copy.dir() / "levels" / "story.json");
    s.move("/Levels/Level0/Checkpoint", {0, 1, 33});
    s.set("/Levels/Level0/Checkpoint", "CheckpointsNC", "totalcoin",
          FieldValue("/Canvas/Ui/Coins"));
    // The start point is an object in the scene, but its position is stored as the "vehicle" entry
    // of the level's row, which is why StoryMode.json must come out unchanged.
    s.move("/Points/Vehicle0", {1, 1.2f, 0});
    s.save();
    const std::string after = read_text_file(copy.dir() / "levels" / "story.json");
    EXPECT_EQ(read_text_file(copy.dir() / "StoryMode.json"), scene);
    // Three edits but two lines: the move and the field change both land on the checkpoint's line,
    // the start point on its own.
    EXPECT_EQ(lines_differing(before, after), 2u);
    EXPECT_NE(
        after.find("{\"prefab\": \"level_checkpoint\", \"name\": \"Checkpoint\", \"position\": "
                   "[0, 1, 33], \"overrides\": {\".\": {\"components\": {\"CheckpointsNC\": "
                   "{\"totalcoin\": \"/Canvas/Ui/Coins\"}}}}}"),
        std::string::npos);
    EXPECT_NE(after.find("\"vehicle\": [1, 1.2, 0],"), std::string::npos);
    EXPECT_FALSE(s.scene().unsaved());
    // Loads afresh from the saved files, so the positions below come from disk and not from the
    // session.
    ASSERT_TRUE(engine.load_scene_now("StoryMode")) << engine.last_load_error();
    EXPECT_EQ(live_position("/Levels/Level0/Checkpoint"), (Vec3{0, 1, 33}));
    EXPECT_EQ(live_position("/Points/Vehicle0"), (Vec3{1, 1.2f, 0}));
}

// Edits left unsaved when the editor closes go beside the files they would replace: only the
// text that changed, the files themselves untouched, and nothing at all once saved.
TEST_F(EditSessionTest, UnsavedEditsAreKeptBesideTheFilesNotOverThem) {
    EditSession& s = open();
    const fs::path scene = copy.dir() / "StoryMode.json";
    const fs::path table = copy.dir() / "levels" / "story.json";
    const std::string scene_before = read_text_file(scene);
    const std::string table_before = read_text_file(table);
    s.move("/Levels/Level0/Checkpoint", {0, 1, 33});
    const std::vector<fs::path> kept = s.scene().save_recovery();
    // The suffix goes after the whole file name, giving story.json.unsaved. The scene file isn't
    // listed, because the move changed only the level table.
    ASSERT_EQ(kept, (std::vector<fs::path>{table.string() + ".unsaved"}));
    EXPECT_EQ(read_text_file(kept.front()), s.scene().table().text());
    EXPECT_EQ(read_text_file(scene), scene_before);
    EXPECT_EQ(read_text_file(table), table_before);
    EXPECT_FALSE(fs::exists(scene.string() + ".unsaved"));
    s.save();
    // Removes the first recovery file by hand, so the last check can tell that the second call
    // wrote none.
    fs::remove(kept.front());
    EXPECT_TRUE(s.scene().save_recovery().empty());
    EXPECT_FALSE(fs::exists(kept.front()));
}

// An object of a placed prefab moves through the placement's overrides; the prefab keeps
// its bytes, and so does every other placement of it.
TEST_F(EditSessionTest, PrefabObjectsAreEditedThroughThePlacement) {
    EditSession& s = open();
    const std::string prefab = read_text_file(copy.dir() / "prefabs" / "level_checkpoint.json");
    s.move("/Levels/Level0/Checkpoint/Marker", {0, -0.5f, 0});
    s.save();
    EXPECT_EQ(read_text_file(copy.dir() / "prefabs" / "level_checkpoint.json"), prefab);
    EXPECT_EQ(live_position("/Levels/Level0/Checkpoint/Marker"), (Vec3{0, -0.5f, 0}));
    // The other placement still has the prefab's own marker position, which shows that the
    // override belongs to one placement.
    EXPECT_EQ(live_position("/Levels/Level0/Checkpoint2/Marker"), (Vec3{0, -1, 0}));
    EXPECT_EQ(*s.scene().own_value("/Levels/Level0/Checkpoint/Marker", "position"), "[0, -0.5, 0]");
}

TEST_F(EditSessionTest, PlacedPiecesStandOnTheGroundInTheLevel) {
    EditSession& s = open("StoryMode", 3);
    EXPECT_EQ(s.level_path(), "/Levels/Level3");
    // Each height is measured from the ground to the piece's origin, and each path is the name the
    // new piece must get beside those already in the level. The pieces stay in place from case to
    // case.
    const struct {
        const char* kind;
        float height;
        const char* path;
    } cases[] = {
        {"checkpoint", 1.0f, "/Levels/Level3/Checkpoint3"},
        {"finish", 1.0f, "/Levels/Level3/Finish"},
        {"model_tree", 0.0f, "/Levels/Level3/Tree"},
        {"field:2x1", 0.5f, "/Levels/Level3/Patch67"},
        {"vehicle_start", 1.2f, "/Points/Vehicle3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const float x = 150, z = -170;
        // The y given is 0, yet the piece must end up at its own height above the ground: placing
        // sets the height itself.
        const std::string path = s.place(c.kind, {x, 0, z});
        EXPECT_EQ(path, c.path);
        const Vec3 p = live_position(path);
        EXPECT_NEAR(p.y, farm_models::ground_height(x, z) + c.height, 0.001f);
        EXPECT_NEAR(p.x, x, 0.001f);
    }
    // A 2x1 field adds two patches and returns the path of the first, so 67 and 68 exist and 69
    // doesn't.
    EXPECT_TRUE(s.scene().exists("/Levels/Level3/Patch68"));
    EXPECT_FALSE(s.scene().exists("/Levels/Level3/Patch69"));
}

TEST_F(EditSessionTest, ErrorsNameTheObjectAndLeaveTheSceneAsItWas) {
    EditSession& s = open();
    const std::string before = s.scene().text().text();
    // All cases run on one session without undo between them, so an edit that changed something
    // before failing would show up under its own trace. Messages are matched as parts of the full
    // error, which may say more.
    const struct {
        const char* what;
        std::function<void(EditSession&)> edit;
        const char* message;
    } cases[] = {
        {"no such object", [](EditSession& e) { e.move("/Levels/Level0/Nothing", {}); },
         "StoryMode: no object /Levels/Level0/Nothing"},
        {"not a path", [](EditSession& e) { e.remove("Levels"); },
         "\"Levels\" is not an object path (it starts with /)"},
        {"unknown field",
         [](EditSession& e) {
             e.set("/Levels/Level0/Checkpoint", "CheckpointsNC", "coins", FieldValue(1));
         },
         "/Levels/Level0/Checkpoint: CheckpointsNC has no field \"coins\""},
        {"no such component",
         [](EditSession& e) { e.set("/Levels/Level0/Fail", "CheckpointsNC", "Coins", 1); },
         "/Levels/Level0/Fail: CheckpointsNC: the object has no such component"},
        {"a value the field cannot hold",
         [](EditSession& e) {
             e.set("/Levels/Level0/Checkpoint", "CheckpointsNC", "Coins", FieldValue(true));
         },
         "StoryMode.json: /Levels/Level0/Checkpoint: CheckpointsNC.Coins"},
        {"part of a prefab", [](EditSession& e) { e.remove("/Levels/Level0/Checkpoint/Marker"); },
         "is part of a placed prefab (level_checkpoint.json)"},
        {"nothing of that kind", [](EditSession& e) { e.place("windmill", {}); },
         "nothing to place called \"windmill\""},
        {"a field of no patches", [](EditSession& e) { e.place("field:0x3", {}); },
         "a field is \"field\" or \"field:NxM\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.edit(s);
            // Reached only when the edit didn't throw; an exception of another type isn't caught
            // here and fails the test.
            ADD_FAILURE() << "no error";
        } catch (const EditError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(s.scene().text().text(), before);
        // A refused edit must not leave an empty step that a later undo would use up.
        EXPECT_EQ(s.scene().undo_depth(), 0u);
    }
    EXPECT_EQ(live_position("/Levels/Level0/Checkpoint"), (Vec3{0, 1, 30}));
}

struct ModeLevels {
    const char* scene;
    std::string_view key;
};

// GoogleTest finds this by argument lookup and prints the scene name for a parameter instead of
// its raw bytes.
void PrintTo(const ModeLevels& m, std::ostream* out) {
    *out << m.scene;
}

// Inside furrow, testing means furrow::testing, so GoogleTest's own names need the leading colons.
// The parameter interface is added on its own because EngineTest already brings the test base
// class.
class LevelChecksTest : public testing::EngineTest,
                        public ::testing::WithParamInterface<ModeLevels> {
protected:
    LevelChecksTest() : EngineTest(testing::game_scene_dir()) {}
};

// Every level the game ships passes the checks the editor shows.
TEST_P(LevelChecksTest, EveryShippedLevelPasses) {
    // Has no fixed end: it stops at the first level number whose object isn't in the loaded scene.
    // Loading with a number past the last level must therefore still succeed.
    for (int level = 0;; ++level) {
        engine.store().set(GetParam().key, level);
        ASSERT_TRUE(engine.load_scene_now(GetParam().scene)) << engine.last_load_error();
        if (!engine.find("/Levels/Level" + std::to_string(level))) {
            // Asks for levels 0 to 4 at least, so a scene whose levels can't be found doesn't pass
            // without a single check.
            EXPECT_GE(level, 5);
            break;
        }
        frames(2);
        // Joins all warnings of a level, so one failure message shows the lot.
        std::string found;
        for (const LevelWarning& w : check_level(engine, level))
            found += w.text() + "\n";
        EXPECT_EQ(found, "") << GetParam().scene << " level " << level;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LevelChecksTest,
                         ::testing::Values(ModeLevels{"StoryMode", keys::story_level},
                                           ModeLevels{"TractorMode", keys::tractor_level},
                                           ModeLevels{"CargoMode", keys::cargo_level}));

// What breaks a level shows as a warning naming the object.
TEST_F(EditSessionTest, LevelChecksNameWhatBreaksTheLevel) {
    EditSession& s = open();
    // Each case must break the level in a single undo step, since only one undo follows it. Only
    // part of the warning is matched, and other warnings may come with it.
    const struct {
        const char* what;
        std::function<void(EditSession&)> edit;
        const char* warning;
    } cases[] = {
        {"a Fail object on the route",
         [](EditSession& e) {
             e.move("/Levels/Level0/Fail", {2, 1, 40});
         },
         "/Levels/Level0/Fail: stands 3.6 m from the route (keep 12.0 m)"},
        {"a prop on the route",
         [](EditSession& e) {
             e.place("model_hay_bale", {10, 0, 46});
         },
         "/Levels/Level0/HayBale: a solid prop"},
        {"a prop on the way into the Fail object",
         [](EditSession& e) {
             e.place("model_hay_bale", {-15, 0, 20});
         },
         "from the way into /Levels/Level0/Fail"},
        {"no finish", [](EditSession& e) { e.remove("/Levels/Level0/Finish"); },
         "/Levels/Level0: nothing completes the level"},
        {"no Fail object", [](EditSession& e) { e.remove("/Levels/Level0/Fail"); },
         "/Levels/Level0: no Fail object"},
        {"a checkpoint past the hedge",
         [](EditSession& e) {
             e.move("/Levels/Level0/Checkpoint2", {20, 1, 300});
         },
         "/Levels/Level0/Checkpoint2: out of reach"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.edit(s);
        std::string found;
        for (const LevelWarning& w : check_level(engine, 0))
            found += w.text() + "\n";
        EXPECT_NE(found.find(c.warning), std::string::npos) << found;
        // Stops the test if the undo fails, because the broken level would spoil the later cases.
        // The check after it reads the engine, so it also proves that the objects were restored.
        ASSERT_TRUE(s.undo());
        EXPECT_TRUE(check_level(engine, 0).empty());
    }
}

} // namespace
} // namespace furrow
