// A small level in code for the level-manager tests: a few levels' worth of start points and
// content roots, the panels and buttons, two vehicles with bodies, a camera, sounds, pictures,
// the ad manager and one registered checkpoint.
#pragma once

#include "ads/ad_manager.h"
#include "level/cargo_level_manager.h"
#include "level/checkpoints.h"
#include "level/story_level_manager.h"
#include "level/tractor_level_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/json_value.h"
#include "platform/device/device.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace furrow::testing {

// "Level" is the level scene (build index 0); the two others are where a level leaves to.
inline std::filesystem::path level_scene_dir() {
    // Shipped files, not written at run time: test processes run in parallel.
    return std::filesystem::path(FURROW_TEST_DATA_DIR) / "levels";
}

using Objects = std::vector<Ref<GameObject>>;

// The edges of the memory bands a level's start reads: the quality level by memory (2048 and
// 5000 match no rule and leave it as it was) and the larger view distance above 2048 MB.
struct MemoryBand {
    int memory;
    bool large;  // more than 2048 MB: the far view (and, in tractor levels, the rain)
    int quality; // -1: untouched
};
inline constexpr MemoryBand memory_bands[] = {{2047, false, 0}, {2048, false, -1}, {2049, true, 1},
                                              {4999, true, 1},  {5000, true, -1},  {5001, true, 2}};

class LevelTest : public EngineTest {
protected:
    LevelTest() : EngineTest(level_scene_dir()) {
        engine.load_scene_now("Level");
        ads = make_with<AdmobAdManager>("Ads");
        engine.dont_destroy_on_load(&ads->game_object());
        Device::of(engine).set_memory_mb(3000);
    }

    Store& store() { return engine.store(); }

    GameObject* thing(const std::string& name, bool active = true) {
        GameObject* o = make(name);
        o->set_active(active);
        return o;
    }
    // Start points sit at distinct places and turns so a wrong index shows.
    Objects points(const std::string& prefix, int n) {
        Objects out;
        for (int i = 0; i < n; ++i) {
            GameObject* p = make(prefix + std::to_string(i));
            p->set_position({float(i) * 10 + 1, 0, float(i)});
            p->set_euler_angles({0, float(i) * 10, 0});
            out.emplace_back(p);
        }
        return out;
    }
    Objects hidden(const std::string& prefix, int n) {
        Objects out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(thing(prefix + std::to_string(i), false));
        return out;
    }
    GameObject* vehicle(const std::string& name) {
        GameObject* v = make(name);
        v->add_component<Rigidbody>()->use_gravity = false;
        return v;
    }
    AudioSource* source(const std::string& name) {
        auto* s = make_with<AudioSource>(name);
        s->play_on_awake = false;
        return s;
    }
    template <class T> std::vector<Ref<T>> assets(const std::string& prefix, int n) {
        std::vector<Ref<T>> out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(engine.assets().get_or_create<T>(prefix + std::to_string(i)));
        return out;
    }
    // A checkpoint of the level, registered as the payout's target.
    CheckpointsNC* checkpoint() {
        GameObject* c = make("Checkpoint");
        make("Effect point", c);
        return c->add_component<CheckpointsNC>();
    }

    // What the game asked of the ad manager since the last call.
    std::vector<AdmobAdManager::Request> take_requests() {
        auto out = ads->requests;
        ads->requests.clear();
        return out;
    }
    int interstitials(const std::string& operation = "ShowAdmobInterstitialAd") const {
        int n = 0;
        for (const auto& r : ads->requests)
            n += r.operation == operation;
        return n;
    }
    static bool active(const Ref<GameObject>& o) { return o && o->active_self(); }
    float time_scale() const { return engine.time().time_scale(); }
    float volume() { return AudioListener::of(engine).volume(); }
    const std::string& scene() const { return engine.active_scene().name(); }
    // Sets the device memory and a quality level of 3 for each band in turn, then runs
    // `check`; the quality the band asks for (3 when untouched) is handed in.
    template <class Check> void for_each_memory_band(Check check) {
        for (const MemoryBand& band : memory_bands) {
            SCOPED_TRACE(band.memory);
            Device::of(engine).set_memory_mb(band.memory);
            QualitySettings::of(engine).set_level(3);
            check(band, band.quality < 0 ? 3 : band.quality);
        }
    }
    // Runs frames until just past `s` scaled seconds from now (time must be running).
    void game_seconds(double s) { seconds(s + 0.01); }

    AdmobAdManager* ads = nullptr;
};

// The scene references every manager uses, built once and handed to the manager under test.
struct LevelRig {
    Objects Player, VehiclePosition, FarmerPosition, trolleyPosition, Harvesterpostion, Levels,
        Panel, info, Props, TrollyPostion;
    Ref<GameObject> tutorial, farmer, milkfarmer, trolley, HarvesterG, waterTank, animals,
        progressbBar, fertilizers, btnOn, btnOff, btnSteering, btnTouch, Wood, gandum, straw, Mango,
        joystic, Balti, StrawBale, musicstopbtn, musicpanel, musicplaybtn, woaimage, Ui, startbtn,
        loading, Rain;
    std::vector<Ref<AudioClip>> audios, hornclip;
    std::vector<Ref<Sprite>> steringSprites;
    Ref<AudioSource> musicplay, clickSound, horn;
    Ref<Camera> myCamera;
    Ref<Image> steringimage;
};

class ManagerTest : public LevelTest {
protected:
    // Gives the test scene the shipped table of `mode`, as the mode's scene holds it, and
    // returns its number of levels.
    int use_table(const std::string& mode) {
        std::ifstream in(game_scene_dir() / "levels" / (mode + ".json"));
        table_ = nlohmann::json::parse(in).at("rows");
        engine.active_scene().set_table(json_to_field_value(table_, 64));
        return static_cast<int>(table_.size());
    }
    // Whether the table row of `level` sets `member` to true.
    bool row_says(int level, const char* member) const {
        return table_.at(static_cast<std::size_t>(level)).value(member, false);
    }
    nlohmann::json table_;

    LevelRig build_rig(int levels) {
        LevelRig r;
        r.Player = {Ref<GameObject>(vehicle("Tractor")), Ref<GameObject>(vehicle("Harvester"))};
        r.VehiclePosition = points("VehicleStart", levels);
        r.FarmerPosition = points("FarmerStart", levels);
        r.trolleyPosition = points("TrolleyStart", 11);
        r.Harvesterpostion = points("HarvesterStart", 2);
        r.TrollyPostion = points("CargoTrolleyStart", levels);
        r.Levels = hidden("Level", levels);
        r.info = hidden("Info", levels);
        r.Props = hidden("Props", levels);
        r.Panel = hidden("Panel", 5);
        r.tutorial = thing("Tutorial");
        r.farmer = thing("Farmer");
        r.milkfarmer = thing("MilkFarmer", false);
        r.trolley = thing("Trolley");
        r.HarvesterG = thing("HarvesterG", false);
        r.waterTank = thing("WaterTank", false);
        r.animals = thing("Animals", false);
        r.progressbBar = thing("ProgressBar");
        for (auto* load : {&r.fertilizers, &r.Wood, &r.gandum, &r.straw, &r.Mango, &r.StrawBale})
            *load = thing("Load", false);
        r.btnOn = thing("SoundOn");
        r.btnOff = thing("SoundOff");
        r.btnSteering = thing("ControlSteering");
        r.btnTouch = thing("ControlTouch");
        r.joystic = thing("Joystick");
        r.Balti = thing("Bucket", false);
        r.musicstopbtn = thing("MusicStop", false);
        r.musicpanel = thing("MusicPanel", false);
        r.musicplaybtn = thing("MusicPlay");
        r.woaimage = thing("Woa", false);
        r.Ui = thing("Ui");
        r.startbtn = thing("StartButton");
        r.loading = thing("Loading", false);
        r.Rain = thing("Rain");
        r.audios = assets<AudioClip>("Track", 3);
        r.hornclip = assets<AudioClip>("Horn", 3);
        r.steringSprites = assets<Sprite>("Wheel", 3);
        r.musicplay = source("Music");
        r.musicplay->clip = r.audios[0];
        r.clickSound = source("Click");
        r.horn = source("HornSource");
        r.myCamera = make_with<Camera>("Camera");
        r.steringimage = make_with<Image>("WheelImage");
        return r;
    }

    GameManagertracOld* story(const LevelRig& r) {
        auto* m = make_with<GameManagertracOld>("StoryManager");
        m->trolleyPosition = r.trolleyPosition;
        m->Harvesterpostion = r.Harvesterpostion;
        m->Level = r.Levels;
        m->tutorial = r.tutorial;
        m->milkfarmer = r.milkfarmer;
        m->trolley = r.trolley;
        m->HarvesterG = r.HarvesterG;
        m->waterTank = r.waterTank;
        m->animals = r.animals;
        m->progressbBar = r.progressbBar;
        m->fertilizers = r.fertilizers;
        m->btnOn = r.btnOn;
        m->btnOff = r.btnOff;
        m->Wood = r.Wood;
        m->gandum = r.gandum;
        m->straw = r.straw;
        m->Mango = r.Mango;
        m->joystic = r.joystic;
        m->Balti = r.Balti;
        m->StrawBale = r.StrawBale;
        copy_common(m->core, r);
        m->startbtn = r.startbtn;
        m->clickSound = r.clickSound;
        return m;
    }
    GameManagerTractorMode* tractor(const LevelRig& r) {
        auto* m = make_with<GameManagerTractorMode>("TractorManager");
        m->LevelNew = r.Levels;
        m->progressbBar = r.progressbBar;
        m->Rain = r.Rain;
        copy_common(m->core, r);
        return m;
    }
    GameManagecARGO* cargo(const LevelRig& r) {
        auto* m = make_with<GameManagecARGO>("CargoManager");
        m->TrollyPostion = r.TrollyPostion;
        m->Levelcargo = r.Levels;
        m->Props = r.Props;
        m->Trolly = r.trolley;
        copy_common(m->core, r);
        return m;
    }

    static bool same_pose(const Ref<GameObject>& a, const Ref<GameObject>& b) {
        return (a->position() - b->position()).length() < 1e-4f &&
               (a->forward() - b->forward()).length() < 1e-4f;
    }

private:
    static void copy_common(LevelManagerCore& m, const LevelRig& r) {
        m.Player = r.Player;
        m.VehiclePosition = r.VehiclePosition;
        m.FarmerPosition = r.FarmerPosition;
        m.Panel = r.Panel;
        m.info = r.info;
        m.farmer = r.farmer;
        m.btnSteering = r.btnSteering;
        m.btnTouch = r.btnTouch;
        m.loading = r.loading;
        m.woaimage = r.woaimage;
        m.Ui = r.Ui;
        m.musicstopbtn = r.musicstopbtn;
        m.musicpanel = r.musicpanel;
        m.musicplaybtn = r.musicplaybtn;
        m.audios = r.audios;
        m.musicplay = r.musicplay;
        m.myCamera = r.myCamera;
        m.steringSprites = r.steringSprites;
        m.steringimage = r.steringimage;
        m.horn = r.horn;
        m.hornclip = r.hornclip;
    }
};

} // namespace furrow::testing
