// The sky's day-and-rain cycle and the quality level chosen from device memory.
#include "environment/night_lights.h"
#include "environment/quality_by_memory.h"
#include "environment/sky_controller.h"
#include "platform/device/device.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

// One step of the virtual clock. The controller divides by its speed, so at speed 1 the exposure
// moves by exactly this much per frame, and at speed 2 by half of it.
constexpr float frame = 1.0f / 60.0f;

class SkyTest : public EngineTest {
protected:
    // The members below are built before this body runs, so the sun and controller exist here but
    // have not yet had a frame. What a test sets before its first frames() call is what Start
    // sees.
    SkyTest() {
        RenderSettings::of(engine).skybox = skybox;
        sun->color = Color(1, 1, 1, 1);
        sky->lt = sun;
        sky->speed = 1;
    }
    float exposure() const { return skybox->get_float("_Exposure"); }
    // Puts the cycle at a chosen point once Start has run.
    void place(int count, bool inc, bool dec, float exp, float colour) {
        // Start resets the exposure, so it must run before the values are written; set any
        // earlier, they would be lost.
        frames(1);
        sky->count = count;
        sky->Inc = inc;
        sky->Dec = dec;
        sky->changeskyexp = exp;
        sky->r = sky->g = sky->b = colour;
        sun->color = Color(colour, colour, colour, 1);
    }

    Material* skybox = engine.assets().get_or_create<Material>("sky");
    Light* sun = make_with<Light>("Sun");
    SkyController* sky = make_with<SkyController>("Sky");
};

// Start and the first update share one frame, so the exposure is already 8 - 1/60, about 7.983,
// and never seen at 8.
TEST_F(SkyTest, FirstFrameStartsAtEightAndAlreadyDarkens) {
    sky->changeskyexp = 3; // scene value; Start puts the day back
    frames(1);
    EXPECT_TRUE(sky->Dec);
    EXPECT_FALSE(sky->Inc);
    EXPECT_EQ(sky->count, 0);
    EXPECT_FLOAT_EQ(sky->changeskyexp, 8 - frame);
    EXPECT_FLOAT_EQ(exposure(), sky->changeskyexp);
    EXPECT_EQ(sun->color, Color(1, 1, 1, 1)); // untouched above 1.5
}

// The step from 0.36 lands on about 0.343, and the exposure stays there rather than being pulled
// back to 0.35. The rain sequence starts one frame later, when the check finds the value already
// below the bottom.
TEST_F(SkyTest, DarkeningStopsAtTheFrameThatPassesTheBottomAndRainStartsOnce) {
    place(0, false, true, 0.36f, 0);
    frames(1);
    const float stopped = sky->changeskyexp;
    EXPECT_LT(stopped, 0.35f);
    EXPECT_EQ(engine.running_sequences(), 0u);

    frames(1); // the bottom rule now holds
    EXPECT_FALSE(sky->Dec);
    EXPECT_FALSE(sky->Inc);
    EXPECT_EQ(engine.running_sequences(), 1u);
    frames(600);
    EXPECT_EQ(engine.running_sequences(), 1u); // not started again at every frame
    EXPECT_FLOAT_EQ(sky->changeskyexp, stopped);
    EXPECT_FLOAT_EQ(exposure(), stopped);
    EXPECT_EQ(sky->count, 0);

    // The wait began in the frame that started the sequence, so that frame and the 600 after it
    // are taken off 97.5 s. This stops 0.05 s before the end, and the next 0.1 s crosses it.
    seconds(97.5 - 601 * frame - 0.05);
    EXPECT_EQ(sky->count, 0);
    seconds(0.1);
    EXPECT_EQ(sky->count, 1);
    EXPECT_FALSE(sky->Dec);
    EXPECT_GT(sky->changeskyexp, stopped); // brightening
}

// At speed 1 the exposure goes 1.72, 1.7033, 1.6867 and stops at the second step, the first not
// above 1.7. At a speed of one frame each step is 1, so a single step gives 0.72.
TEST_F(SkyTest, DimmingToRainyDayStopsAtFirstValueNotAboveOnePointSeven) {
    struct Case {
        float speed;
        float stop;
        float colour; // after the stage, from 0.9
    };
    // Small steps never reach 1.5; one step of 1 carries the exposure below it
    // and dims the light by that step (stopping at black).
    for (const Case& c : {Case{1, 1.72f - 2 * frame, 0.9f}, Case{frame, 0.72f, 0}}) {
        SCOPED_TRACE(c.speed);
        // Each case needs a fresh controller whose Start has not run, and the old one must go so
        // that two do not drive the same sun and skybox. The new one lacks the fixture's light and
        // speed, so both are set again.
        engine.destroy(&sky->game_object());
        sky = make_with<SkyController>("Sky");
        sky->lt = sun;
        sky->speed = c.speed;
        place(1, false, true, 1.72f, 0.9f);
        frames(5);
        EXPECT_NEAR(sky->changeskyexp, c.stop, 1e-5);
        EXPECT_NEAR(sky->r, c.colour, 1e-6);
        EXPECT_NEAR(sun->color.g, c.colour, 1e-6);
        EXPECT_EQ(engine.running_sequences(), 1u); // StopForDayRain, once
        // The sequence began within the five frames above, so 45 more seconds are enough to finish
        // its wait and move the count on.
        seconds(45);
        EXPECT_EQ(sky->count, 2);
        frames(5);
        EXPECT_NEAR(sky->changeskyexp, c.stop, 1e-5); // the rainy day holds
    }
}

// Red alone starts near the limit and passes 1 on the third step. That stops green and blue too,
// at about 0.55, so the light keeps its tint while the exposure goes on rising.
TEST_F(SkyTest, BrighteningRaisesTheLightUntilOneComponentReachesOne) {
    place(1, true, false, 1.5f, 0.5f);
    sky->r = 0.96f;
    frames(3); // r: 0.96 -> 1.01
    EXPECT_GE(sky->r, 1.0f);
    const float g = sky->g;
    EXPECT_NEAR(g, 0.5f + 3 * frame, 1e-5);
    frames(60);
    EXPECT_FLOAT_EQ(sky->g, g);
    EXPECT_EQ(sun->color, Color(sky->r, sky->g, sky->b, 1));
    EXPECT_TRUE(sky->Inc);
    EXPECT_NEAR(sky->changeskyexp, 1.5f + 63 * frame, 1e-4);
    // From about 2.55 the exposure needs some 5.45 s to reach 8, so seven seconds end inside the
    // dimming that follows.
    seconds(7);
    EXPECT_TRUE(sky->Dec); // reached the top, now dimming to the rainy day
}

// With S = 2 the stages last 15.3, 97.5, 15.3, 12.6 and 45 s, about 185.7 s in all, which fits the
// loop's 200 s limit. Only the exposure ramps scale with speed; the two waits do not.
TEST_F(SkyTest, WholeCycleTakesItsStageDurationsForOneSpeed) {
    const float S = 2;
    sky->speed = S;
    double dark = -1, day = -1, top = -1, rainy = -1, final_phase = -1;
    float darkest_colour = 1;
    while (engine.time().time() < 200 && final_phase < 0) {
        frames(1);
        const double t = engine.time().time_precise();
        if (dark < 0 && sky->changeskyexp <= 0.35f) {
            dark = t;
            darkest_colour = sun->color.r;
        }
        if (day < 0 && sky->count == 1) day = t;
        // Each mark waits for the one before it, because the exposure alone is ambiguous: it is
        // also near 8 at the start and below 1.7 throughout the dark stage.
        if (day >= 0 && top < 0 && sky->changeskyexp >= 8) top = t;
        if (top >= 0 && rainy < 0 && sky->changeskyexp <= 1.7f) rainy = t;
        if (final_phase < 0 && sky->count == 2) final_phase = t;
    }
    // Marks are read once per frame, after the frame has run, so each can be late by a frame.
    const double slack = 3 * frame;
    EXPECT_NEAR(dark, 7.65 * S, slack);
    // Between 1.5 and 0.35 the light would lose 1.15, more than the 1 it has, so an exact zero
    // shows the clamp.
    EXPECT_EQ(darkest_colour, 0); // held at black, not below
    EXPECT_NEAR(day - dark, 97.5, slack);
    EXPECT_NEAR(top - day, 7.65 * S, slack);
    EXPECT_NEAR(rainy - top, 6.3 * S, slack);
    EXPECT_NEAR(final_phase - rainy, 45, slack);
    EXPECT_GE(sun->color.r, 1.0f); // back to daylight
    EXPECT_NEAR(exposure(), 1.7f, 0.01f);
}

class QualityTest : public EngineTest {};

TEST_F(QualityTest, LevelFollowsMemoryAndExactBoundsKeepTheLevel) {
    struct Case {
        int mb;
        int level; // -1: left as it was
    };
    // The bounds 2500, 3500 and 4500 belong to neither neighbour, so each is tried with a value on
    // both sides.
    const Case cases[] = {{0, 0},     {2499, 0}, {2500, -1}, {2501, 1},  {3072, 1}, {3499, 1},
                          {3500, -1}, {3501, 2}, {4499, 2},  {4500, -1}, {4501, 3}, {8192, 3}};
    QualitySettings& quality = QualitySettings::of(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        // Starting from another level makes a missing change visible. It comes before the counter
        // is read, so this call is not counted as the chooser's.
        quality.set_level(c.level == 1 ? 0 : 1); // never the level expected
        const int before = quality.level();
        const int changes = quality.level_changes();
        Device::of(engine).set_memory_mb(c.mb);
        GameObject* chooser = make("Quality");
        chooser->add_component<QuaityChange>();
        // More than one frame, so that a chooser setting the level again on every update would
        // raise the count past one.
        frames(3);
        if (c.level < 0) {
            EXPECT_EQ(quality.level_changes(), changes);
            EXPECT_EQ(quality.level(), before);
        } else {
            EXPECT_EQ(quality.level_changes(), changes + 1); // once, at start
            EXPECT_EQ(quality.level(), c.level);
            EXPECT_FALSE(quality.expensive_changes_applied());
        }
        engine.destroy(chooser);
    }
}

// Headlights follow the sky's darkness with a gap between on and off, and their beams cast
// shadows only where the quality allows.
TEST_F(SkyTest, NightLightsComeOnAsTheSkyDimsAndCastShadowsWhereQualityAllows) {
    auto* beam = make_with<Light>("Beam");
    beam->light_type = LightType::spot;
    auto* glow = make_with<Light>("Glow");
    auto* lights = make_with<NightLights>("Headlights");
    lights->lights = {beam, glow};
    frames(1);
    EXPECT_FALSE(beam->enabled());
    EXPECT_FALSE(glow->enabled());
    struct Case {
        float exposure;
        bool on;
    };
    // Down through dusk to night, then back up: off again only once well lit.
    const Case cases[] = {{8, false},   {1.45f, false}, {1.3f, true}, {0.35f, true},
                          {1.4f, true}, {1.45f, false}, {3, false}};
    for (const Case& c : cases) {
        sky->Inc = sky->Dec = false;
        sky->changeskyexp = c.exposure;
        frames(1);
        EXPECT_EQ(lights->isOn, c.on) << c.exposure;
        EXPECT_EQ(beam->enabled(), c.on) << c.exposure;
        EXPECT_EQ(glow->enabled(), c.on) << c.exposure;
    }
    QualitySettings& quality = QualitySettings::of(engine);
    quality.set_level(3);
    frames(1);
    EXPECT_TRUE(beam->shadows);
    EXPECT_FALSE(glow->shadows); // only the beams
    quality.set_level(1);
    frames(1);
    EXPECT_FALSE(beam->shadows);
    quality.set_level(3);
    quality.shadows = false;
    frames(1);
    EXPECT_FALSE(beam->shadows);
}

} // namespace
} // namespace furrow::testing
