// The shared test fixture: a headless engine on the virtual clock with an
// in-memory store, a capture of the log and class-wide state reset.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/shared_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace furrow::testing {

// Scene data made for the tests, beside the tests.
inline std::filesystem::path test_scene_dir() {
    return std::filesystem::path(FURROW_TEST_DATA_DIR) / "scenes";
}
// The game's own scene data.
inline std::filesystem::path game_scene_dir() {
    return std::filesystem::path(FURROW_SOURCE_DIR) / "scenes";
}

class EngineTest : public ::testing::Test {
protected:
    explicit EngineTest(std::filesystem::path scene_dir = test_scene_dir())
        : engine(make_options(std::move(scene_dir))) {}
    ~EngineTest() override { reset_shared_state(); }

    GameObject* make(std::string name, GameObject* parent = nullptr) {
        return engine.create_object(std::move(name), parent);
    }
    template <class T> T* make_with(std::string name, GameObject* parent = nullptr) {
        return make(std::move(name), parent)->add_component<T>();
    }
    void frames(int n) { engine.run_frames(n); }
    void seconds(double s) { engine.run_for(s); }

    LogCapture log;
    Engine engine;

private:
    static EngineOptions make_options(std::filesystem::path dir) {
        reset_shared_state();
        EngineOptions o;
        o.scene_dir = std::move(dir);
        return o;
    }
};

} // namespace furrow::testing
