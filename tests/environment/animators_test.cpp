// The small scene animators: flip-books, spinners, scrolling textures, the typewriter and the UI
// line.
#include "environment/curve_spinner.h"
#include "environment/fast_flip_book.h"
#include "environment/flip_book.h"
#include "environment/pitch_spinner.h"
#include "environment/roll_spinner.h"
#include "environment/spot_light_spinner.h"
#include "environment/texture_scroller.h"
#include "environment/typewriter_text.h"
#include "environment/ui_line.h"
#include "environment/uv_scroller.h"
#include "platform/store/store.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

class AnimatorsTest : public EngineTest {
protected:
    // The index is part of each name, so a test can tell which picture is shown from the sprite's
    // name alone.
    std::vector<Ref<Sprite>> sprites(int n) {
        std::vector<Ref<Sprite>> out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(engine.assets().get_or_create<Sprite>("frame" + std::to_string(i)));
        return out;
    }
};

TEST_F(AnimatorsTest, FlipBooksFollowScaledGameTime) {
    auto* image = make_with<Image>("Picture");
    auto* gif = image->game_object().add_component<gifFile>();
    gif->animatedImages = sprites(4);
    gif->animatedImageObj = image;
    auto shown = [&] { return image->sprite->name(); };
    // Four pictures at 3 a second make a round of 80 frames. After 79 frames 79 / 60 x 3 = 3.95,
    // which still truncates to picture 3; one more frame gives 4, which wraps to 0.
    frames(24); // 0.4 s: 1.2 pictures at 3 a second
    EXPECT_EQ(shown(), "frame1");
    frames(55); // 79 frames, just under 4/3 s
    EXPECT_EQ(shown(), "frame3");
    frames(1); // 4/3 s: round to the first picture again
    EXPECT_EQ(shown(), "frame0");
    // Frames go on at time scale zero but game time does not, so a picture index taken from a
    // frame count or from real time would move on here.
    engine.time().set_time_scale(0);
    frames(60);
    EXPECT_EQ(shown(), "frame0"); // paused

    engine.time().set_time_scale(1);
    auto* fast = make_with<Image>("Fast");
    auto* gif1 = fast->game_object().add_component<gifFile1>();
    gif1->animatedImages = sprites(20);
    gif1->animatedImageObj = fast;
    // The second book joins at frame 80 and still shows picture 2, because the index comes from
    // total game time. Counted from its own start it would be 1 / 60 x 17 = 0.28, picture 0.
    frames(1); // 81 frames: 1.35 s x 17 = 22.95, picture 2 of 20
    EXPECT_EQ(fast->sprite->name(), "frame2");
}

TEST_F(AnimatorsTest, CurveSpinnerLevelsTheObjectAndStepsPerFrame) {
    auto* spinner = make_with<RotatorN>("Sign");
    // The object starts tilted about x and z so that the levelling shows; from level angles those
    // two checks would pass without it.
    spinner->game_object().set_euler_angles({30, 0, 15});
    // A single key makes the curve constant at 2, so each frame turns the object by 2 x 5 = 10
    // degrees and three frames give 30. Scaled by frame time, the whole turn would be just half a
    // degree.
    spinner->curve = Curve({{0, 2}});
    spinner->speed = 5;
    frames(1);
    Vec3 e = spinner->game_object().euler_angles();
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
    EXPECT_NEAR(e.y, 10, 1e-3);
    frames(2);
    EXPECT_NEAR(spinner->game_object().euler_angles().y, 30, 1e-3); // not scaled by frame time
    EXPECT_NEAR(spinner->time, 3.0f / 60, 1e-6);
}

TEST_F(AnimatorsTest, SpinnersTurnAboutTheirOwnAxesAtTheirRates) {
    auto* roll = make_with<rotationjhula>("Swing");
    auto* pitch = make_with<XRoate>("Wheel");
    auto* spot = make_with<SpotLightSourcePointMover>("Beacon");
    // 60 degrees a second for a quarter second is the 15 expected below. The other two run at
    // their built-in rates: 90 and 45 degrees in that time, or 360 and 180 a second.
    spot->_fRotationSpeed = 60;
    // Tilted, so "own axis" differs from the world's.
    for (GameObject* o : {&roll->game_object(), &pitch->game_object(), &spot->game_object()})
        o->set_euler_angles({0, 90, 0});
    frames(15); // a quarter second
    // Multiplying the local turn on the right of the start rotation applies it about the object's
    // own axes. Comparing whole rotations by the angle between them avoids Euler angles, which can
    // describe one rotation in several ways.
    auto angle_to = [](const GameObject& o, Vec3 local_turn) {
        return angle_between(o.rotation(), Quat::euler({0, 90, 0}) * Quat::euler(local_turn));
    };
    EXPECT_NEAR(angle_to(roll->game_object(), {0, 0, 90}), 0, 0.05);
    EXPECT_NEAR(angle_to(pitch->game_object(), {45, 0, 0}), 0, 0.05);
    EXPECT_NEAR(angle_to(spot->game_object(), {0, 15, 0}), 0, 0.05);
}

TEST_F(AnimatorsTest, ScrollersMoveTheMainTextureOfTheirOwnMaterial) {
    // Both renderers start from the same material, so a scroller that wrote to the asset would
    // move the other object's texture too and fail the last of the three offset checks.
    Material* shared = engine.assets().get_or_create<Material>("river");
    auto* belt = make_with<MeshRenderer>("Belt");
    belt->set_shared_material(shared);
    auto* scroll = belt->game_object().add_component<ScrollTextures>();
    scroll->scrollSpeed = 2;
    auto* flag = make_with<MeshRenderer>("Flag");
    flag->set_shared_material(shared);
    auto* uv = flag->game_object().add_component<Animationtexture>();

    // Half a second passes. The belt covers 0.1 at scrollSpeed 2, a tenth of scrollSpeed per
    // second, and the flag covers -0.25, its default rate of -0.5 a second.
    frames(30);
    EXPECT_NEAR(belt->shared_material()->texture_offset("_MainTex").x, 0.1f, 1e-5);
    EXPECT_NEAR(flag->shared_material()->texture_offset("_MainTex").x, -0.25f, 1e-5);
    EXPECT_EQ(shared->texture_offset("_MainTex"), Vec2(0, 0)); // the asset is left alone

    // Hiding the renderer stops the writes to the material but not the running offset. Shown
    // again, the texture jumps from -0.25 to the offset built up meanwhile plus one more frame,
    // about -0.508.
    flag->set_enabled(false);
    frames(30);
    EXPECT_NEAR(uv->uvOffset.x, -0.5f, 1e-5); // runs on while hidden
    EXPECT_NEAR(flag->shared_material()->texture_offset("_MainTex").x, -0.25f, 1e-5);
    flag->set_enabled(true);
    frames(1);
    EXPECT_NEAR(flag->shared_material()->texture_offset("_MainTex").x, -0.5f - 0.5f / 60, 1e-5);
}

class TypewriterTest : public AnimatorsTest {
protected:
    // A typewriter on a text that reads `content`, switched on with `music`.
    AutoTypeText* typewriter(std::string content, bool music) {
        GameObject* o = make("Welcome");
        // The object stays inactive until its components and fields are set, because switching it
        // on is what starts the typing. Started earlier, the typewriter would read a text without
        // its content and miss the music flag.
        o->set_active(false);
        text = o->add_component<Text>();
        text->text = std::move(content);
        source = o->add_component<AudioSource>();
        auto* typer = o->add_component<AutoTypeText>();
        typer->music = music;
        typer->sound = engine.assets().get_or_create<AudioClip>("click");
        o->set_active(true);
        return typer;
    }
    // Both pointers belong to the latest typewriter() call and are overwritten by the next one.
    Text* text = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(TypewriterTest, TypesLetterByLetterWithAClickWhileMusicIsZero) {
    // The stored key decides the sound and leaves the typing alone: 0 gives one click per letter,
    // 1 gives none.
    for (int music_key : {0, 1}) {
        SCOPED_TRACE(music_key);
        engine.store().set("Music", music_key);
        // The accented letter takes two bytes in UTF-8. Stepping by bytes would show half a letter
        // after 0.2 s and make six clicks instead of five.
        AutoTypeText* typer = typewriter("Héllo", true);
        EXPECT_EQ(typer->word, "Héllo");
        // The first letter is there as soon as the object is switched on, before a frame has run.
        // The fifth therefore comes after four waits, at 0.8 s, which is the 12 frames plus the
        // 0.6 s below.
        EXPECT_EQ(text->text, "H");
        frames(12); // 0.2 s a letter
        EXPECT_EQ(text->text, "Hé");
        seconds(0.6);
        EXPECT_EQ(text->text, "Héllo");
        seconds(1);
        EXPECT_EQ(text->text, "Héllo");
        EXPECT_EQ(source->one_shots().size(), music_key == 0 ? 5u : 0u);
        engine.destroy(&typer->game_object());
        frames(1);
    }
}

TEST_F(TypewriterTest, MusicFalseLeavesTheTextEmpty) {
    AutoTypeText* typer = typewriter("Hello", false);
    // Two seconds would be ample for five letters. The full content is still taken into word and
    // the text cleared, but no typing follows.
    seconds(2);
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(typer->word, "Hello");
}

TEST_F(TypewriterTest, DisabledHalfwayClearsAndEnabledAgainTypesTheClearedText) {
    AutoTypeText* typer = typewriter("Hello", true);
    // 24 frames are 0.4 s: letters at 0, 0.2 and 0.4 s.
    frames(24);
    EXPECT_EQ(text->text, "Hel");
    typer->set_enabled(false);
    EXPECT_EQ(text->text, "");
    seconds(2);
    EXPECT_EQ(text->text, ""); // the typing stopped with it
    // Enabling takes whatever the text reads at that moment as the new word. Disabling has just
    // cleared it, so the word becomes empty and the original content is not typed again.
    typer->set_enabled(true);
    seconds(2);
    EXPECT_EQ(typer->word, "");
    EXPECT_EQ(text->text, "");

    typer->set_enabled(false);
    text->text = "Hi"; // what the text reads when it is switched on again
    typer->set_enabled(true);
    seconds(1);
    EXPECT_EQ(text->text, "Hi");
}

TEST_F(AnimatorsTest, UILineTurnsStretchesAndCentresItsGraphic) {
    struct Case {
        Vec2 start, end;
        float angle; // about z, -180..180
        Vec2 mid;
        float length;
        const char* line;
    };
    // The angle is that of the slope, so a line and its reverse both get -45. A vertical line
    // takes its sign from the rise, and two equal points give angle 0 rather than a division of
    // zero by zero.
    const Case cases[] = {
        {{0, 0}, {-10, 10}, -45, {-5, 5}, 14.142136f, "Line Rotation -45 Rise 10 Run -10"},
        {{0, 0}, {10, -10}, -45, {5, -5}, 14.142136f, "Line Rotation -45 Rise -10 Run 10"},
        {{1, 1}, {1, 6}, 90, {1, 3.5f}, 5, "Line Rotation 90 Rise 5 Run 0"},
        {{1, 1}, {1, -4}, -90, {1, -1.5f}, 5, "Line Rotation -90 Rise -5 Run 0"},
        {{2, 0}, {6, 0}, 0, {4, 0}, 4, "Line Rotation 0 Rise 0 Run 4"},
        {{3, 3}, {3, 3}, 0, {3, 3}, 0, "Line Rotation 0 Rise 0 Run 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto* image = make_with<Image>("Line");
        auto* line = image->game_object().add_component<UILine>();
        line->_fLineThickness = 2;
        line->StartPoint(c.start);
        line->EndPoint(c.end);
        frames(1);
        EXPECT_FALSE(line->_bDirty);
        // Two setters ran before the frame, yet the layout is logged once: they mark the line
        // dirty and the frame does the work.
        EXPECT_EQ(log.count(c.line), 1u);
        const GameObject& o = image->game_object();
        // The thickness is added to the length: the first case gives sqrt(10 x 10 + 10 x 10) + 2 =
        // 16.142. A line of no length is still 2 wide.
        EXPECT_NEAR(o.local_scale().x, c.length + 2, 1e-4);
        EXPECT_EQ(o.local_scale().y, 2);
        // Angles read back from 0 to 360, so -45 arrives as 315 and is brought into the range of
        // the table.
        float z = o.local_euler_angles().z;
        if (z > 180) z -= 360;
        EXPECT_NEAR(z, c.angle, 1e-3);
        EXPECT_NEAR(o.local_position().x, c.mid.x, 1e-5);
        EXPECT_NEAR(o.local_position().y, c.mid.y, 1e-5);
        EXPECT_EQ(o.local_position().z, 0);
        engine.destroy(&image->game_object());
    }
}

TEST_F(AnimatorsTest, UILineLaysOutAgainOnlyWhenAPointMoves) {
    auto* line = make_with<UILine>("Line");
    line->EndPoint({4, 0});
    frames(1);
    // The first layout's log line is dropped so that the checks below count new layouts. Setting a
    // point to the value it already has must not mark the line dirty.
    log.clear();
    line->EndPoint({4, 0});
    line->StartPoint({0, 0});
    frames(1);
    EXPECT_TRUE(log.lines().empty());
    line->StartPoint({0, 3});
    frames(2);
    EXPECT_EQ(log.lines().size(), 1u);
    // From (0, 3) to (4, 0) the rise is -3 and the run 4, so the angle is atan(-0.75) = -36.87,
    // read back as 323.13.
    EXPECT_NEAR(line->game_object().local_euler_angles().z, 360 - 36.869896f, 1e-3);
}

} // namespace
} // namespace furrow::testing
