// The settings kept in the store reach the engine: music and effects each at their own
// volume, shadows and the resolution of the 3D view.
#include "menu/game_settings.h"

#include "core/keys.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

class GameSettingsTest : public EngineTest {};

TEST_F(GameSettingsTest, StoredChoicesReachTheMixAndTheRenderer) {
    auto* music = make("Music")->add_component<AudioSource>();
    music->music = true;
    auto* horn = make("Horn")->add_component<AudioSource>();
    GameSettings::apply(engine);
    EXPECT_EQ(music->audible_volume(), 1) << "nothing stored: full volume";
    EXPECT_TRUE(QualitySettings::of(engine).shadows);
    EXPECT_EQ(QualitySettings::of(engine).render_scale, 1);

    engine.store().set(keys::music_volume, 3);   // two tenths
    engine.store().set(keys::effects_volume, 1); // silent
    engine.store().set(keys::shadows_off, 1);
    engine.store().set(keys::render_scale, 2);
    GameSettings::apply(engine);
    EXPECT_FLOAT_EQ(music->audible_volume(), 0.2f);
    EXPECT_EQ(horn->audible_volume(), 0);
    EXPECT_FALSE(QualitySettings::of(engine).shadows);
    EXPECT_EQ(QualitySettings::of(engine).render_scale, 0.5f);

    engine.store().set(keys::render_scale, 9); // out of range: the nearest choice
    engine.store().set(keys::music_volume, 99);
    GameSettings::apply(engine);
    EXPECT_EQ(QualitySettings::of(engine).render_scale, 0.5f);
    EXPECT_EQ(music->audible_volume(), 1);
}

} // namespace
} // namespace furrow::testing
