// The game's three level scenes: every level of every mode starts cleanly and carries a way to
// finish and a way to fail, well off its route (its props too), its camera zones move the
// camera the player drives with, the managers' per-level lists have an entry for every level,
// every story level's boarding arrows lead to its first checkpoint, and every renderer of the
// game's scenes draws something.
#include "characters/first_person_walk.h"
#include "characters/story_boarding_walker.h"
#include "core/keys.h"
#include "editor/level_checks.h"
#include "level/camera_zone.h"
#include "level/cargo_level_manager.h"
#include "level/checkpoints.h"
#include "level/milking_complete.h"
#include "level/minimap.h"
#include "level/plough_trigger.h"
#include "level/route_arrows.h"
#include "level/story_level_manager.h"
#include "level/tractor_level_manager.h"
#include "platform/audio/audio.h"
#include "platform/physics/collider.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/ui/layout.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace furrow {
namespace {

struct ModeScene {
    const char* scene;
    std::string_view level_key;
    const char* table; // scenes/levels/TABLE.json
};

// The number of levels in a mode's table.
int table_levels(const char* table) {
    std::ifstream in(testing::game_scene_dir() / "levels" / (std::string(table) + ".json"));
    return static_cast<int>(nlohmann::json::parse(in).at("rows").size());
}

// Test names and failures show the scene, not the struct's bytes.
void PrintTo(const ModeScene& mode, std::ostream* out) {
    *out << mode.scene;
}

class LevelScenesTest : public testing::EngineTest,
                        public ::testing::WithParamInterface<ModeScene> {
protected:
    LevelScenesTest() : EngineTest(testing::game_scene_dir()) {}

    // Starts the mode's scene at a level and runs its first frames.
    void play_level(int level) {
        engine.store().set(GetParam().level_key, level);
        ASSERT_TRUE(engine.load_scene_now(GetParam().scene)) << engine.last_load_error();
        frames(2);
    }

    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const LogLine& line : log.lines())
            if (line.level == LogLevel::error) out.push_back(line.message);
        return out;
    }

    // Active objects with the tag inside the level's own object.
    int tagged_in(const GameObject& level, std::string_view tag) const {
        int n = 0;
        for (GameObject* o : engine.find_with_tag(tag))
            n += o->is_descendant_of(level) ? 1 : 0;
        return n;
    }

    // Live components of the class inside the level's own object.
    template <class T> int components_in(const GameObject& level) const {
        int n = 0;
        for (T* c : engine.find_components<T>())
            n += c->game_object().is_descendant_of(level) ? 1 : 0;
        return n;
    }
};

TEST_P(LevelScenesTest, EveryLevelStartsWithoutErrorsAndCanEnd) {
    for (int level = 0; level < table_levels(GetParam().table); ++level) {
        SCOPED_TRACE(std::string(GetParam().scene) + " level " + std::to_string(level));
        log.clear();
        play_level(level);
        EXPECT_EQ(errors(), std::vector<std::string>{});

        const GameObject* own = engine.find("/Levels/Level" + std::to_string(level));
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->active_in_hierarchy());
        // One way to complete it: a finish, or a task, whose level then has no finish to skip it.
        const bool field = tagged_in(*own, "MaterialChange") > 0;
        const bool task = field || components_in<milkingcomplete>(*own) > 0 ||
                          components_in<ActiveProps>(*own) > 0;
        EXPECT_NE(tagged_in(*own, "Finish") > 0, task);
        if (field) {
            EXPECT_GE(tagged_in(*own, "MaterialChange"), 67);
        }
        EXPECT_GE(tagged_in(*own, "Fail"), 1);
        // Its camera zones move the camera its walker boards into (tractor level 5 boards
        // the second tractor, which has a camera of its own).
        auto walkers = engine.find_components<FirstPersonWalk>();
        ASSERT_EQ(walkers.size(), 1u);
        for (camera* zone : engine.find_components<camera>())
            if (zone->game_object().is_descendant_of(*own)) {
                EXPECT_EQ(zone->DRVCam.get(), walkers.front()->drvCam.get())
                    << zone->game_object().path();
            }
        // The other levels stay hidden.
        const GameObject* next = engine.find(
            "/Levels/Level" + std::to_string((level + 1) % table_levels(GetParam().table)));
        ASSERT_NE(next, nullptr);
        if (next != own) {
            EXPECT_FALSE(next->active_in_hierarchy());
        }
    }
}

TEST_P(LevelScenesTest, PastTheLastLevelIsNotInTheScene) {
    EXPECT_EQ(engine.find("/Levels/Level" + std::to_string(table_levels(GetParam().table))),
              nullptr);
    play_level(0);
    EXPECT_EQ(engine.find("/Levels/Level" + std::to_string(table_levels(GetParam().table))),
              nullptr);
}

// A driver on the way never brushes a Fail object, nor the level's props (shown at its start,
// and solid): each Fail object stands 12 m or more off the route, each prop 8 m or more; only
// the played level's props are out.
TEST_P(LevelScenesTest, FailObjectsAndPropsStandClearOfTheRoute) {
    int props_shown = 0;
    for (int level = 0; level < table_levels(GetParam().table); ++level) {
        SCOPED_TRACE(std::string(GetParam().scene) + " level " + std::to_string(level));
        play_level(level);
        const GameObject* own = engine.find("/Levels/Level" + std::to_string(level));
        ASSERT_NE(own, nullptr);
        const GameObject* start = engine.find("/Points/Vehicle" + std::to_string(level));
        ASSERT_NE(start, nullptr);
        const std::vector<Vec3> route = level_route(*own, start->position());
        ASSERT_GE(route.size(), 2u);
        int fails = 0;
        for (GameObject* fail : engine.find_with_tag("Fail"))
            if (fail->is_descendant_of(*own)) {
                ++fails;
                EXPECT_GE(distance_to_route(fail->position(), route),
                          LevelClearances::fail_from_route)
                    << fail->path();
            }
        EXPECT_GE(fails, 1);

        const GameObject* props = engine.find("/Props/Prop" + std::to_string(level));
        ASSERT_NE(props, nullptr);
        for (Collider* c : engine.find_components<Collider>())
            if (!c->is_trigger && c->game_object().is_descendant_of(*props)) {
                ++props_shown;
                EXPECT_GE(distance_to_route(c->game_object().position(), route),
                          LevelClearances::prop_from_route)
                    << c->game_object().path();
            }
        const GameObject* other = engine.find(
            "/Props/Prop" + std::to_string((level + 1) % table_levels(GetParam().table)));
        ASSERT_NE(other, nullptr);
        if (other != props) {
            EXPECT_FALSE(other->active_in_hierarchy());
        }
    }
    EXPECT_GE(props_shown, table_levels(GetParam().table));
}

INSTANTIATE_TEST_SUITE_P(Modes, LevelScenesTest,
                         ::testing::Values(ModeScene{"StoryMode", keys::story_level, "story"},
                                           ModeScene{"TractorMode", keys::tractor_level, "tractor"},
                                           ModeScene{"CargoMode", keys::cargo_level, "cargo"}),
                         [](const auto& info) { return std::string(info.param.scene); });

class LevelListsTest : public testing::EngineTest {
protected:
    LevelListsTest() : EngineTest(testing::game_scene_dir()) {}
    template <class Manager> Manager* manager_of(const char* scene) {
        if (!engine.load_scene_now(scene)) {
            ADD_FAILURE() << engine.last_load_error();
            return nullptr;
        }
        auto managers = engine.find_components<Manager>();
        EXPECT_EQ(managers.size(), 1u);
        return managers.empty() ? nullptr : managers.front();
    }
};

// The map's picture is redrawn every few frames, at once when shown again, and not while hidden.
TEST_F(LevelListsTest, TheMinimapRedrawsItsPictureEveryFewFrames) {
    ASSERT_TRUE(engine.load_scene_now("StoryMode")) << engine.last_load_error();
    auto maps = engine.find_components<Minimap>();
    ASSERT_EQ(maps.size(), 1u);
    Minimap& map = *maps.front();
    map.framesPerDraw = 4;
    frames(2);
    Camera* view = map.view.get();
    ASSERT_NE(view, nullptr);
    const int start = view->render_count();
    ASSERT_GT(start, 0);
    frames(8);
    EXPECT_EQ(view->render_count(), start + 2);
    map.shown = false;
    frames(3);
    EXPECT_EQ(view->render_count(), start + 2);
    map.shown = true;
    frames(1);
    EXPECT_EQ(view->render_count(), start + 3);
}

// Behind the pause panel the sound switch stays live: muting is heard at once, turning the sound
// back on waits for Resume, and the pause button steps aside until then.
TEST_F(LevelListsTest, TheSoundSwitchBehindThePausePanelKeepsTheGameSilent) {
    auto* found = manager_of<GameManagertracOld>("StoryMode");
    ASSERT_NE(found, nullptr);
    GameManagertracOld& m = *found;
    frames(2);
    auto& listener = AudioListener::of(engine);
    GameObject* button = engine.find("/Canvas/Ui/Pause");
    ASSERT_NE(button, nullptr);
    const auto* pause = button->get_component<Canvas>();
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->enabled());
    m.core.Paused();
    frames(1);
    EXPECT_FALSE(pause->enabled());
    EXPECT_EQ(listener.volume(), 0);
    m.SoundsButton(1); // muted
    m.SoundsButton(0); // and on again, while paused
    frames(1);
    EXPECT_EQ(engine.store().get(keys::sound), 0);
    EXPECT_EQ(listener.volume(), 0);
    m.core.Resume();
    frames(1);
    EXPECT_EQ(listener.volume(), 1);
    EXPECT_TRUE(pause->enabled());
    m.SoundsButton(1);
    EXPECT_EQ(listener.volume(), 0);
}

// Lists the managers index by level, trolley point or setting: a short one would silently
// leave a level's vehicle, trolley or panel unplaced.
TEST_F(LevelListsTest, StoryListsCoverEveryIndex) {
    auto* found = manager_of<GameManagertracOld>("StoryMode");
    ASSERT_NE(found, nullptr);
    auto& m = *found;
    for (auto size : {m.Level.size(), m.core.info.size(), m.core.VehiclePosition.size(),
                      m.core.FarmerPosition.size()})
        EXPECT_EQ(size, engine.active_scene().table().size());
    EXPECT_GE(m.trolleyPosition.size(), 11u);
    EXPECT_GE(m.Harvesterpostion.size(), 2u);
    EXPECT_GE(m.core.Player.size(), 2u);
    EXPECT_GE(m.core.Panel.size(), 5u);
    EXPECT_FALSE(m.core.steringSprites.empty());
    EXPECT_FALSE(m.core.hornclip.empty());
    EXPECT_FALSE(m.core.audios.empty());
}

TEST_F(LevelListsTest, TractorListsCoverEveryIndex) {
    auto* found = manager_of<GameManagerTractorMode>("TractorMode");
    ASSERT_NE(found, nullptr);
    auto& m = *found;
    for (auto size :
         {m.core.info.size(), m.core.VehiclePosition.size(), m.core.FarmerPosition.size()})
        EXPECT_EQ(size, m.LevelNew.size());
    EXPECT_GE(m.LevelNew.size(), 5u);
    EXPECT_GE(m.core.Player.size(), 2u);
    EXPECT_GE(m.core.Panel.size(), 5u);
    EXPECT_FALSE(m.core.steringSprites.empty());
    EXPECT_FALSE(m.core.hornclip.empty());
}

TEST_F(LevelListsTest, CargoListsCoverEveryIndex) {
    auto* found = manager_of<GameManagecARGO>("CargoMode");
    ASSERT_NE(found, nullptr);
    auto& m = *found;
    for (auto size : {m.core.info.size(), m.core.VehiclePosition.size(),
                      m.core.FarmerPosition.size(), m.TrollyPostion.size(), m.Props.size()})
        EXPECT_EQ(size, m.Levelcargo.size());
    EXPECT_GE(m.Levelcargo.size(), 6u);
    EXPECT_GE(m.core.Panel.size(), 5u);
    EXPECT_FALSE(m.core.steringSprites.empty());
    EXPECT_FALSE(m.core.hornclip.empty());
}

// Each story level's route arrows wait hidden inside the level until the walker boards; they
// point from the vehicle's start at the level's first checkpoint, and the trigger short of it
// takes the group away and shows that checkpoint.
TEST_F(LevelListsTest, StoryBoardingArrowsLeadToTheFirstCheckpoint) {
    auto* found = manager_of<GameManagertracOld>("StoryMode");
    ASSERT_NE(found, nullptr);
    auto walkers = engine.find_components<bl_FirstPersonController>();
    ASSERT_EQ(walkers.size(), 1u);
    const auto& arrows = walkers.front()->Arrow;
    ASSERT_EQ(arrows.size(), found->Level.size());
    for (std::size_t level = 0; level < arrows.size(); ++level) {
        SCOPED_TRACE("story level " + std::to_string(level));
        GameObject* group = arrows[level].get();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->is_descendant_of(*found->Level[level]));
        EXPECT_FALSE(group->active_self());
        ArrowP* reached = nullptr;
        std::vector<const GameObject*> markers;
        for (std::size_t i = 0; i < group->child_count(); ++i) {
            GameObject* child = group->child(i);
            if (auto* a = child->get_component<ArrowP>()) reached = a;
            if (child->get_component<MeshRenderer>()) markers.push_back(child);
        }
        ASSERT_NE(reached, nullptr);
        EXPECT_EQ(reached->Arrow.get(), group);
        // What the trigger shows is the level itself, already shown, so a checkpoint passed
        // round the arrows never comes back.
        EXPECT_EQ(reached->chackpoitnt.get(), found->Level[level].get());
        // The arrows lead to the checkpoint just beyond the trigger.
        const Vec3 at = reached->game_object().position();
        GameObject* checkpoint = nullptr;
        float nearest = std::numeric_limits<float>::max();
        std::vector<GameObject*> open{found->Level[level].get()};
        while (!open.empty()) {
            GameObject* o = open.back();
            open.pop_back();
            for (std::size_t i = 0; i < o->child_count(); ++i)
                open.push_back(o->child(i));
            const float d = std::hypot(o->position().x - at.x, o->position().z - at.z);
            if (o->get_component<CheckpointsNC>() && d < nearest) checkpoint = o, nearest = d;
        }
        ASSERT_NE(checkpoint, nullptr);
        EXPECT_LT(nearest, 8.0f);
        EXPECT_GE(markers.size(), 2u);
        const Vec3 start = found->core.VehiclePosition[level]->position();
        for (const GameObject* m : markers) {
            const Vec3 ahead{checkpoint->position().x - m->position().x, 0,
                             checkpoint->position().z - m->position().z};
            const Vec3 forward{m->forward().x, 0, m->forward().z};
            EXPECT_GT(forward.normalized().dot(ahead.normalized()), 0.98f) << m->path();
            // Between the start and the checkpoint, short of the trigger.
            const float from_start =
                std::hypot(m->position().x - start.x, m->position().z - start.z);
            EXPECT_LT(from_start, std::hypot(reached->game_object().position().x - start.x,
                                             reached->game_object().position().z - start.z));
        }
    }
}

// Every renderer in the game's scenes draws something: a primitive or a model, with a
// material; inactive objects (the levels not being played) count too.
TEST_F(LevelListsTest, EveryRendererHasAShapeOrAModelAndAMaterial) {
    for (const char* scene :
         {"StoryMode", "TractorMode", "CargoMode", "MySelection", "Garage", "Shop"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(engine.load_scene_now(scene)) << engine.last_load_error();
        int renderers = 0;
        engine.for_each_object([&](GameObject& o) {
            for (const auto& c : o.components())
                if (auto* r = component_cast<MeshRenderer>(c.get())) {
                    ++renderers;
                    EXPECT_TRUE(r->shape != PrimitiveShape::none || r->mesh) << o.path();
                    EXPECT_FALSE(r->materials.empty()) << o.path();
                }
        });
        EXPECT_GT(renderers, 20);
    }
}

// The limit on objects with colliders leaves every scene of the game, dressed with all its
// props, far below it: room for more props before anyone meets it.
TEST_F(LevelListsTest, EveryGameSceneHoldsHalfTheColliderLimitAtMost) {
    std::size_t largest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing::game_scene_dir())) {
        const std::string scene = entry.path().stem().string();
        // The samples' components live in the executable, not in these tests.
        if (entry.path().extension() != ".json" || scene == "assets" || scene == "build" ||
            scene.starts_with("Sample"))
            continue;
        SCOPED_TRACE(scene);
        ASSERT_TRUE(engine.load_scene_now(scene)) << engine.last_load_error();
        const std::size_t n = collider_objects(engine.active_scene());
        largest = std::max(largest, n);
        EXPECT_LE(n * 2, max_scene_collider_objects) << n << " objects with colliders";
    }
    std::printf("largest scene: %zu objects with colliders of %zu\n", largest,
                max_scene_collider_objects);
}

} // namespace
} // namespace furrow
