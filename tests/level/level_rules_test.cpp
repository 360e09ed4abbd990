/*
 * Checks the rules that turn device memory, stored numbers and music commands into level settings,
 * mostly by tables of edge values. The memory rules are called with plain numbers, while the other
 * tests write to the engine's store or build a player first and then look at the result and what
 * it left behind. Bad input is expected to leave a usable or unchanged index.
 */
#include "level/level_rules.h"

#include "core/keys.h"
#include "platform/store/store.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

TEST(LevelRules, QualityAndViewDistanceByMemory) {
    struct Case {
        int memory;
        std::optional<int> quality;
        float far_clip;
    };
    // Quality and view distance change independently: 2048 and 5000 both give no quality level,
    // yet 2048 keeps the near clip of 100 and 5000 has the far one of 500.
    const Case cases[] = {{512, 0, 100},  {2047, 0, 100}, {2048, std::nullopt, 100},
                          {2049, 1, 500}, {4999, 1, 500}, {5000, std::nullopt, 500},
                          {5001, 2, 500}, {16000, 2, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory);
        EXPECT_EQ(level_rules::quality_for_memory(c.memory), c.quality);
        EXPECT_EQ(level_rules::far_clip_for_memory(c.memory), c.far_clip);
    }
}

class LevelRulesTest : public EngineTest {};

TEST_F(LevelRulesTest, StoredIndexOutsideTheArrayUsesEntryZero) {
    struct Case {
        int stored;
        int used;
        bool error;
    };
    for (Case c : {Case{0, 0, false}, Case{4, 4, false}, Case{5, 0, true}, Case{-1, 0, true}}) {
        SCOPED_TRACE(c.stored);
        log.clear();
        engine.store().set(keys::horn, c.stored);
        EXPECT_EQ(level_rules::stored_index(engine, keys::horn, 5), c.used);
        // The message must appear exactly once for 5 and -1, and not at all for 0 and 4, the ends
        // of the valid range.
        EXPECT_EQ(log.count(LogLevel::error, "Stored value " + std::to_string(c.stored) +
                                                 " under \"horn\" is outside the 5 entries; "
                                                 "entry 0 is used"),
                  c.error ? 1u : 0u);
    }
}

TEST_F(LevelRulesTest, AdvanceStopsAtTheLastLevel) {
    struct Case {
        int stored;
        bool advanced;
        int after;
    };
    // With five levels the last index is 4, so 3 moves on to 4 and 4 stays. The out-of-range 9
    // counts as entry 0 and therefore advances to 1.
    for (Case c : {Case{0, true, 1}, Case{3, true, 4}, Case{4, false, 4}, Case{9, true, 1}}) {
        SCOPED_TRACE(c.stored);
        engine.store().set(keys::cargo_level, c.stored);
        EXPECT_EQ(level_rules::advance_level(engine, keys::cargo_level, 5), c.advanced);
        EXPECT_EQ(engine.store().get(keys::cargo_level), c.after);
    }
    engine.store().set(keys::cargo_level, 0);
    EXPECT_FALSE(level_rules::advance_level(engine, keys::cargo_level, 1)); // one level only
    // With no levels at all there is nothing to advance to, so the answer is again false.
    EXPECT_FALSE(level_rules::advance_level(engine, keys::cargo_level, 0));
}

TEST_F(LevelRulesTest, MusicTrackOutsideTheListDoesNotReadPastIt) {
    Ref<GameObject> stop, panel, play;
    std::vector<Ref<AudioClip>> tracks{
        Ref<AudioClip>(engine.assets().get_or_create<AudioClip>("a"))};
    Ref<AudioSource> source(make_with<AudioSource>("Music"));
    // Only index 0 is valid here. Both step commands must leave 5 as it is, neither wrapping nor
    // clamping it.
    int track = 5; // a scene value past the end
    level_rules::MusicPlayer player{stop, panel, play, tracks, track, source};
    level_rules::music_command(player, "nextmusic");
    EXPECT_EQ(track, 5);
    level_rules::music_command(player, "previousmusic");
    EXPECT_EQ(track, 5);
    level_rules::music_command(player, "music"); // no panel set: nothing to toggle
    // Covers all three commands: none of them may have started playback.
    EXPECT_EQ(source->play_count(), 0);
}

} // namespace
} // namespace furrow::testing
