// What a player hears, read back from the WAV file a headless run writes with
// --audio-out: the menu's click, the sound setting, the horn from the shop, the
// engine, and distance.
#include "app/runner.h"
#include "platform/audio/audio.h"
#include "platform/audio/wav.h"
#include "platform/core/shared_state.h"
#include "tests/support/sound_analysis.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace furrow::testing {
namespace {

constexpr std::size_t per_frame = 800; // 48000 samples a second at 60 frames a second

class HeardTest : public ::testing::Test {
protected:
    HeardTest() {
        dir =
            std::filesystem::temp_directory_path() / ("furrow-heard-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
    }
    ~HeardTest() override {
        std::filesystem::remove_all(dir);
        reset_shared_state();
    }

    // Runs the script on the game's scenes (or `scenes`) and returns what was
    // mixed, as mono.
    std::vector<float> hear(const std::string& script, std::filesystem::path scenes = {}) {
        std::ofstream(dir / "run.play") << script;
        RunnerOptions o;
        o.headless = true;
        o.script = dir / "run.play";
        o.audio_out = dir / "out.wav";
        o.temp_dir = dir;
        o.scene_dir = std::move(scenes);
        std::ostringstream out, err;
        EXPECT_EQ(run(o, out, err), 0) << out.str() << err.str();
        const PcmData heard = read_wav(o.audio_out);
        EXPECT_EQ(heard.sample_rate, 48000);
        EXPECT_EQ(heard.channels, 2);
        EXPECT_EQ(heard.frames() % per_frame, 0u) << "whole frames of 1/60 s";
        return mono(heard.samples);
    }

    // A story level with the player boarded, the music stopped.
    static std::string driving(const std::string& setup = "") {
        return setup + "store set LevelNo 0\n"
                       "load StoryMode\n"
                       "frames 5\n"
                       "enter bl_FirstPersonController #FarmerPoint\n"
                       "wait 2.1\n"
                       "expect active /Canvas/DrivingControls true\n"
                       "call GameManagertracOld.buttonfunction \"musicpuse\"\n"
                       "frames 30\n";
    }

    std::filesystem::path dir;
};

TEST_F(HeardTest, PressingAMenuButtonClicksInThatFrame) {
    const auto heard = hear("load MySelection\n"
                            "frames 30\n"
                            "press /Canvas/Panels/Home/Play\n"
                            "frames 30\n");
    const std::size_t pressed = heard.size() - 30 * per_frame;
    EXPECT_EQ(peak(std::vector<float>(heard.begin(), heard.begin() + pressed)), 0);
    const std::size_t click = onset(heard, 0.01f);
    EXPECT_GE(click, pressed);
    EXPECT_LT(click, pressed + 48); // within a millisecond of the frame's start
    EXPECT_NEAR(dominant_frequency(heard, pressed, 1440, 1000, 4000, 20), 2400, 100);
    EXPECT_EQ(rms(heard, pressed + 2400), 0); // a click, not a tone
}

TEST_F(HeardTest, TheSoundSettingOffIsSilence) {
    // With sound on the level is far from quiet: music, engine, the horn.
    const std::string script = driving() +
                               "call GameManagertracOld.buttonfunction \"musicresume\"\n"
                               "button Horn down\nframes 1\nbutton Horn up\n"
                               "drive 1 0 2\n";
    EXPECT_GT(rms(hear(script)), 0.02);
    const auto muted = hear("store set Sound 1\n" + script);
    EXPECT_EQ(peak(muted), 0);
}

TEST_F(HeardTest, TheHornHeardInALevelIsTheOneChosenInTheShop) {
    // Each horn's strongest tone, as the generator makes it.
    const double tone[] = {415, 185, 659};
    for (int horn = 0; horn < 3; ++horn) {
        const auto heard = hear(driving("load Shop\nframes 2\ncall Texturechange.applyhorn " +
                                        std::to_string(horn) + "\nframes 60\n") +
                                "button Horn down\nframes 1\nbutton Horn up\nframes 30\n");
        const std::size_t honk = heard.size() - 31 * per_frame;
        EXPECT_NEAR(dominant_frequency(heard, honk + 480, 9600, 150, 1000, 2), tone[horn], 4)
            << "horn " << horn;
        // Quieter before the press: only the idling engine (the horn stands 6 dB above it).
        EXPECT_LT(rms(heard, honk - 9600, 9600), 0.5 * rms(heard, honk + 480, 9600));
    }
}

TEST_F(HeardTest, TheHornOverMusicAndEngineLeavesHeadroom) {
    // Music, the engine under throttle and the horn at once: the mix never clips, and it
    // reaches the limiter's ceiling (0.97) only on the odd peak, so the horn does not squash
    // the rest of the mix (at full volume the horn sat there three times as often).
    hear(driving() + "call GameManagertracOld.buttonfunction \"musicresume\"\n"
                     "axis Vertical 1\nframes 60\n"
                     "button Horn down\nframes 90\nbutton Horn up\nframes 10\n");
    const PcmData stereo = read_wav(dir / "out.wav");
    const std::size_t honk = stereo.samples.size() - 2 * 100 * per_frame;
    const std::vector<float> during(stereo.samples.begin() + static_cast<std::ptrdiff_t>(honk),
                                    stereo.samples.end());
    EXPECT_GT(rms(during), 0.2) << "the horn is heard over the rest";
    EXPECT_LT(peak(during), 1.0f);
    const auto at_ceiling =
        std::count_if(during.begin(), during.end(), [](float x) { return std::fabs(x) > 0.95f; });
    EXPECT_LT(static_cast<double>(at_ceiling), 0.001 * static_cast<double>(during.size()));
}

TEST_F(HeardTest, TheEnginePitchRisesWithSpeed) {
    const auto heard = hear(driving() + "frames 30\n"
                                        "drive 1 0 4\n");
    const std::size_t idle = heard.size() - (4 * 60 + 30) * per_frame;
    const std::size_t fast = heard.size() - 30 * per_frame;
    const double idle_hz = dominant_frequency(heard, idle, 24000, 40, 400, 1);
    const double fast_hz = dominant_frequency(heard, fast, 24000, 40, 400, 1);
    EXPECT_GT(fast_hz, idle_hz * 1.4) << idle_hz << " Hz idle, " << fast_hz << " Hz at speed";
    EXPECT_GT(rms(heard, fast, 24000), rms(heard, idle, 24000)); // and it works harder
}

TEST_F(HeardTest, TheEngineIdlesOnAfterAHandbrakeStop) {
    const auto heard = hear(driving() + "drive 1 0 3\n"
                                        "button Handbrake down\n"
                                        "wait 3\n"
                                        "button Handbrake up\n"
                                        "frames 60\n");
    const double idling = rms(heard, heard.size() - 30 * per_frame, 30 * per_frame);
    const double before = rms(heard, 0, 30 * per_frame);
    EXPECT_GT(idling, 0.01) << "the hum is heard after the stop";
    EXPECT_GT(idling, before / 4) << idling << " after, " << before << " before the drive";
}

TEST_F(HeardTest, AFarSourceIsQuieterThanANearOne) {
    // The same horn, once 3 m from the camera and once 60 m away.
    auto scene = [&](const std::string& name, int distance) {
        std::ofstream(dir / "scenes" / (name + ".json"))
            << R"({"objects": [
                 {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
                 {"name": "Speaker", "position": [0, 0, )"
            << distance << R"(], "components": [{"type": "AudioSource", "fields":
                   {"clip": "Horn0", "loop": true, "spatialBlend": 1, "minDistance": 3}}]}]})";
    };
    scene("Near", 3);
    scene("Far", 60);
    std::ofstream(dir / "scenes" / "build.json") << R"(["Near", "Far"])";
    std::ofstream(dir / "scenes" / "assets.json") << R"({"clips": {"Horn0": {}}})";
    const auto heard = hear("load Near\nframes 30\nload Far\nframes 30\n", dir / "scenes");
    const std::size_t half = heard.size() - 30 * per_frame;
    const double near = rms(heard, half - 24000, 24000);
    const double far = rms(heard, half + 2400, 21600);
    EXPECT_GT(near, 0.1);
    EXPECT_NEAR(far / near, 3.0 / 60, 0.01); // falls off as one over the distance
}

TEST(GameSounds, EveryClipTheScenesNameIsAGeneratedSound) {
    // The fields through which scenes name clips.
    const std::set<std::string> clip_fields = {"clip",        "sound",      "audios",
                                               "hornclip",    "Thunder",    "m_FootstepSounds",
                                               "m_JumpSound", "m_LandSound"};
    std::set<std::string> named;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
        if (j.is_object()) {
            if (j.contains("fields") && j["fields"].is_object())
                for (const auto& [field, value] : j["fields"].items()) {
                    if (!clip_fields.count(field)) continue;
                    if (value.is_string()) named.insert(value.get<std::string>());
                    if (value.is_array())
                        for (const auto& v : value)
                            if (v.is_string()) named.insert(v.get<std::string>());
                }
            for (const auto& [key, value] : j.items())
                walk(value);
        } else if (j.is_array()) {
            for (const auto& v : j)
                walk(v);
        }
    };
    const std::filesystem::path scenes = std::filesystem::path(FURROW_SOURCE_DIR) / "scenes";
    for (const auto& dir : {scenes, scenes / "prefabs"})
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".json")
                walk(nlohmann::json::parse(std::ifstream(entry.path())));
    EXPECT_GE(named.size(), 15u);
    for (const std::string& name : named) {
        const auto file = AudioClip::generated_file(name);
        ASSERT_TRUE(std::filesystem::exists(file)) << name << ": no " << file;
        EXPECT_GT(read_wav_info(file).seconds(), 0.01) << name;
    }
}

} // namespace
} // namespace furrow::testing
