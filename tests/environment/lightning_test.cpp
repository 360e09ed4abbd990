// Lightning strikes, flash bursts on a light and on a glowing material, and light curves.
#include "environment/emissive_flashes.h"
#include "environment/light_intensity_curve.h"
#include "environment/lightning_light_animator.h"
#include "environment/lightning_strikes.h"
#include "platform/core/random.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <set>
#include <vector>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

class LightningTest : public EngineTest {
protected:
    // A fixed seed, set before a test creates its animators, makes the random pauses and flash
    // counts repeat from run to run.
    LightningTest() { Random::of(engine).seed(7); }

    // A flash animator with short, distinct pauses: flashes 0.1 s apart
    // inside a burst, bursts 1 s apart.
    template <class T> void quick(T* a) {
        // Equal minimum and maximum pin each random value, so brightness and timing are known. The
        // flash count alone stays random, and its upper bound is exclusive: 1 to 3 gives one or
        // two flashes.
        a->_fMinFlashLight = a->_fMaxFlashLight = 2;
        a->_fNonFlashLight = 0.5f;
        a->_iMinFlashes = 1;
        a->_iMaxFlashes = 3;
        a->_fMinTimeBetweenLighting = a->_fMaxTimeBetweenLightning = 1;
        a->_fMinTimeBetweenLightningFlashes = a->_fMaxTimeBetweenLightningFlashes = 0.1f;
        a->_fMinFlashLength = a->_fMaxFlashLength = 0.05f;
        a->_fFlashLerpTime = 0.05f;
    }
    // Frames of a quarter second: fade steps come out exact.
    void quarter_second_frames() { engine.clock() = Clock::virtual_clock(0.25); }
    // The scene intensity is what the light holds before its first flash. A value other than the
    // rest level of 0.5 lets a test tell an untouched light from one that has faded back.
    LightningLightAnimator* light_animator(float scene_intensity) {
        Light* light = make_with<Light>("Flash");
        light->intensity = scene_intensity;
        auto* a = make_with<LightningLightAnimator>("Storm");
        a->_lhtLightingLight = light;
        quick(a);
        return a;
    }
    // The light's intensity at the end of each frame.
    std::vector<float> record(const Light& light, int n) {
        std::vector<float> out;
        for (int f = 0; f < n; ++f) {
            frames(1);
            out.push_back(light.intensity);
        }
        return out;
    }
};

TEST_F(LightningTest, StrikesSwitchTheObjectOnWithOneThunderClipEach) {
    GameObject* bolt = make("Bolt");
    bolt->set_active(false);
    auto* storm = make_with<Lightning>("Storm");
    auto* source = storm->game_object().add_component<AudioSource>();
    AssetRegistry& assets = engine.assets();
    storm->Thunder = {assets.get_or_create<AudioClip>("thunder1"),
                      assets.get_or_create<AudioClip>("thunder2")};
    storm->lightning = bolt;
    // Turning the component off and on runs its enabling step again before the first frame. The
    // count of running sequences at the end shows that this left one storm, not two.
    storm->set_enabled(false);
    storm->set_enabled(true);
    std::vector<double> on, off;
    std::size_t shots_when_off = 0;
    std::set<std::string> clips;
    bool was_on = false;
    // A strike and its wait take at most about 2.1 + 30 s, so 600 s of virtual time hold well over
    // the ten strikes asked for below.
    while (engine.time().time() < 600) {
        frames(1);
        const double t = engine.time().time_precise();
        // Comparing with the previous state records changes only. The bolt starts switched off, so
        // on[i] and off[i] belong to the same strike.
        if (bolt->active_self() != was_on) {
            was_on = bolt->active_self();
            (was_on ? on : off).push_back(t);
            if (!was_on) {
                EXPECT_EQ(source->one_shots().size(), shots_when_off + 1); // while it was on
                shots_when_off = source->one_shots().size();
            }
        }
    }
    for (const auto& shot : source->one_shots())
        clips.insert(shot.clip->name());
    EXPECT_THAT(clips, ElementsAre("thunder1", "thunder2"));
    ASSERT_GE(off.size(), 10u);
    for (std::size_t i = 0; i < off.size(); ++i) {
        // The switches are seen once a frame, so the limits allow for rounding to whole frames:
        // 0.02 s is a little more than one frame of 1/60 s.
        EXPECT_GE(off[i] - on[i], 0.3 - 0.02);
        EXPECT_LE(off[i] - on[i], 2.1 + 0.04);
        // The run can end while the bolt is on, which leaves one more entry in on than in off;
        // after the last complete strike there may also be no next one.
        if (i + 1 < on.size()) {
            EXPECT_GE(on[i + 1] - off[i], 5 - 0.02);
            EXPECT_LE(on[i + 1] - off[i], 30 + 0.02);
        }
    }
    EXPECT_EQ(engine.running_sequences(), 1u); // enabling again did not add a second storm
}

TEST_F(LightningTest, BurstsOfOneOrTwoFlashesNeverThree) {
    LightningLightAnimator* a = light_animator(0.5f);
    std::vector<int> bursts; // flashes per burst
    // A time well before the start makes the first flash open a new burst, so bursts.back() is not
    // reached while the list is empty.
    double last_flash = -10;
    float previous = 0.5f;
    while (engine.time().time() < 120) {
        frames(1);
        const float now = a->_lhtLightingLight->intensity;
        // A flash is counted where the intensity rises above the rest level, so the later frames
        // of the same flash are not counted again.
        if (previous <= 0.5f && now > 0.5f) { // a flash begins
            const double t = engine.time().time_precise();
            // Inside a burst, flashes start about 0.25 s apart: 0.05 up, 0.05 held, 0.05 down and
            // a pause of 0.1. Bursts are at least 1 s apart, so half a second separates the two
            // cases.
            if (t - last_flash > 0.5)
                bursts.push_back(1);
            else
                ++bursts.back();
            last_flash = t;
        }
        previous = now;
    }
    ASSERT_GE(bursts.size(), 20u);
    EXPECT_THAT(std::set<int>(bursts.begin(), bursts.end()), ElementsAre(1, 2));
}

TEST_F(LightningTest, NoFadeTimeNeverChangesTheBrightness) {
    LightningLightAnimator* a = light_animator(0.7f);
    // A fade of zero length writes no intensity at all, so the light keeps even its scene value of
    // 0.7 and never takes the rest level of 0.5.
    a->_fFlashLerpTime = 0;
    const auto seen = record(*a->_lhtLightingLight, 600);
    EXPECT_THAT(std::set<float>(seen.begin(), seen.end()), ElementsAre(0.7f));
    EXPECT_GT(a->flashLength, 0); // flashes did run
}

TEST_F(LightningTest, FrameLongerThanTheFadeLandsOnTheTarget) {
    // One frame of 0.1 s is twice the fade time of 0.05 s. Without a clamp, a step from 0.5
    // towards 2 would overshoot to 3.5.
    engine.clock() = Clock::virtual_clock(0.1);
    LightningLightAnimator* a = light_animator(0.7f);
    const auto seen = record(*a->_lhtLightingLight, 200);
    // Scene value until the first flash, then only the peak and the rest level.
    EXPECT_THAT(std::set<float>(seen.begin(), seen.end()), ElementsAre(0.5f, 0.7f, 2.0f));
}

TEST_F(LightningTest, FadesRiseAndFallLinearlyToTheirTargets) {
    quarter_second_frames();
    LightningLightAnimator* a = light_animator(0.5f);
    a->_fFlashLerpTime = 1; // four frames each way
    a->_iMinFlashes = a->_iMaxFlashes = 1;
    a->_fMinFlashLength = a->_fMaxFlashLength = 0; // still one frame at the peak
    const auto seen = record(*a->_lhtLightingLight, 20);
    std::vector<float> flash;
    // The frames before the first flash are dropped, since their number depends on the opening
    // pause. From the first change on, each frame is kept, including those back at 0.5.
    for (float v : seen)
        if (v != 0.5f || !flash.empty()) flash.push_back(v);
    // Nine frames make up one flash: four up in steps of 1.5 / 4 = 0.375, one held at the peak,
    // four down. A shorter recording would be padded with zeros and fail the comparison.
    flash.resize(9);
    const float expected[] = {0.875f, 1.25f, 1.625f, 2, 2, 1.625f, 1.25f, 0.875f, 0.5f};
    for (int f = 0; f < 9; ++f)
        EXPECT_NEAR(flash[f], expected[f], 1e-4) << "frame " << f;
}

TEST_F(LightningTest, EmissionIsOffBetweenFlashesAtRestLevelZero) {
    quarter_second_frames();
    for (bool own : {true, false}) {
        SCOPED_TRACE(own);
        // Each round has its own material name, so what the first round did to its asset cannot
        // reach the second.
        Material* shared = engine.assets().get_or_create<Material>(own ? "lamp" : "bulb");
        auto* renderer = make_with<MeshRenderer>("Lamp");
        renderer->set_shared_material(shared);
        auto* a = make_with<MaterialEmissiveAnimator>("Glow");
        quick(a);
        a->_fNonFlashLight = 0;
        a->_fFlashLerpTime = 0.5f; // two frames each way
        a->_bInstantiateNewMaterial = own;
        a->_rdrRenderer = renderer;
        a->_colTargetColour = Color(1, 0.5f, 0.25f, 0.5f);
        // The animator chooses its material during the first frame, so the renderer is asked for
        // it only afterwards.
        frames(1);
        Material* glowing = renderer->shared_material();
        EXPECT_EQ(glowing != shared, own); // its own copy, or the asset itself
        auto expect_off = [&] {
            EXPECT_FALSE(glowing->is_keyword_enabled("_EMISSION"));
            // Off means opaque black. Scaling the target colour by zero would give alpha 0 as
            // well, so the rest state is not just the colour times the level.
            EXPECT_EQ(glowing->color("_EmissionColor"), Color(0, 0, 0, 1));
            EXPECT_EQ(glowing->emission_flags(), EmissionFlags::emissive_is_black);
            EXPECT_EQ(renderer->realtime_emissive, Color(0, 0, 0, 1));
        };
        expect_off();
        bool lit = false;
        // The time limit turns a lamp that never lights into a failed assertion instead of an
        // endless loop.
        while (!lit && engine.time().time() < 60) {
            frames(1);
            lit = glowing->is_keyword_enabled("_EMISSION");
        }
        ASSERT_TRUE(lit);
        const Color peak = glowing->color("_EmissionColor");
        EXPECT_EQ(glowing->emission_flags(), EmissionFlags::realtime_emissive);
        EXPECT_EQ(renderer->realtime_emissive, peak);
        // Two frames lead from 0 to 2, so the first lit frame has level 1 and shows the target
        // colour unchanged.
        EXPECT_EQ(peak, Color(1, 0.5f, 0.25f, 0.5f)); // half way up
        frames(1); // the fade-in's last frame reaches the peak of 2, alpha scaled too
        EXPECT_EQ(glowing->color("_EmissionColor"), Color(2, 1, 0.5f, 1));
        while (glowing->is_keyword_enabled("_EMISSION"))
            frames(1);
        expect_off();
        if (!own) {
            EXPECT_EQ(shared->color("_EmissionColor"), Color(0, 0, 0, 1));
        }
        engine.destroy(&a->game_object());
        engine.destroy(&renderer->game_object());
        frames(1);
    }
}

TEST_F(LightningTest, LightCurvePlaysThenRestsOneFrameAndLoops) {
    quarter_second_frames();
    auto* light = make_with<Light>("Lamp");
    auto* anim = light->game_object().add_component<LightAnimation>();
    // With quarter-second frames the two-second curve takes nine frames, at times 0 to 2 with both
    // ends included. Frame 9 then shows the default intensity and frame 10 starts over.
    anim->lightIntenseCurve = Curve({{0, 0}, {1, 4}, {2, 2}});
    anim->m_DefaultIntensity = 9;
    anim->m_LoopAnimation = true;
    const auto seen = [&] {
        std::vector<float> out;
        for (int f = 0; f < 11; ++f) {
            frames(1);
            out.push_back(light->intensity);
        }
        return out;
    }();
    for (int f = 0; f <= 8; ++f)
        EXPECT_FLOAT_EQ(seen[f], anim->lightIntenseCurve.evaluate(0.25f * f)) << "frame " << f;
    EXPECT_EQ(seen[9], 9);
    EXPECT_EQ(seen[10], 0); // the curve again from 0
    EXPECT_TRUE(light->enabled());

    // Looping is turned off while the second round stands at time 0, so eight more frames reach
    // the end of the curve.
    anim->m_LoopAnimation = false;
    anim->disableOnAnimEnd = true;
    frames(8); // times 0.25 to 2
    EXPECT_TRUE(light->enabled());
    frames(1);
    EXPECT_FALSE(light->enabled());
    // Switching the light off at the end leaves the curve's last value in place; the default of 9
    // is not written this time.
    EXPECT_FLOAT_EQ(light->intensity, 2);
}

} // namespace
} // namespace furrow::testing
