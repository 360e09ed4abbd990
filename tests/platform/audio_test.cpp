// Audio: how long sources play, one-shots, and the listener's volume.
#include "platform/audio/audio.h"

#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

class AudioTest : public EngineTest {
protected:
    AudioClip* clip(std::string name, float length) {
        AudioClip* c = engine.assets().get_or_create<AudioClip>(name);
        c->length = length;
        return c;
    }
    AudioSource* source(AudioClip* c, bool play_on_awake = false) {
        GameObject* o = make("Speaker");
        o->set_active(false); // set up before it wakes
        auto* s = o->add_component<AudioSource>();
        s->clip = c;
        s->play_on_awake = play_on_awake;
        o->set_active(true);
        return s;
    }
};

TEST_F(AudioTest, PlayLastsTheClipLengthInRealTimeEvenWhilePaused) {
    AudioSource* s = source(clip("horn", 0.5f));
    EXPECT_FALSE(s->is_playing());
    s->play();
    engine.time().set_time_scale(0); // game paused: the sound goes on
    seconds(0.4);
    EXPECT_TRUE(s->is_playing());
    seconds(0.2);
    EXPECT_FALSE(s->is_playing());
}

TEST_F(AudioTest, LoopPlaysUntilStoppedOrDisabled) {
    AudioSource* s = source(clip("music", 1), true); // plays on awake
    s->loop = true;
    seconds(3);
    EXPECT_TRUE(s->is_playing());
    s->stop();
    EXPECT_FALSE(s->is_playing());
    s->play();
    s->game_object().set_active(false);
    EXPECT_FALSE(s->is_playing());
}

TEST_F(AudioTest, OneShotsAreRecordedAndLeaveTheMainClipAlone) {
    AudioClip* music = clip("music", 10);
    AudioSource* s = source(music);
    s->play();
    s->play_one_shot(clip("thunder1", 2));
    s->play_one_shot(clip("thunder2", 2), 0.5f);
    s->play_one_shot(nullptr); // an empty clip slot plays nothing
    ASSERT_EQ(s->one_shots().size(), 2u);
    EXPECT_EQ(s->one_shots()[1].clip->name(), "thunder2");
    EXPECT_FLOAT_EQ(s->one_shots()[1].volume_scale, 0.5f);
    EXPECT_EQ(s->clip.get(), music);
    EXPECT_TRUE(s->is_playing());
}

TEST_F(AudioTest, ListenerVolumeIsClampedAndScalesEverySource) {
    AudioSource* s = source(clip("music", 1));
    s->volume = 0.5f;
    AudioListener& listener = AudioListener::of(engine);
    for (auto [given, kept] : {std::pair{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, {2.0f, 1.0f}}) {
        listener.set_volume(given);
        EXPECT_FLOAT_EQ(listener.volume(), kept) << given;
        EXPECT_FLOAT_EQ(s->audible_volume(), 0.5f * kept) << given;
    }
    s->mute = true;
    EXPECT_FLOAT_EQ(s->audible_volume(), 0);
}

} // namespace
} // namespace furrow::testing
