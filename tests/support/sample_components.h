// Small components that exercise each engine feature in tests.
#pragma once

#include "platform/core/engine.h"

#include <string>
#include <vector>

namespace furrow::testing {

// Writes each lifecycle call as "name:Hook" into one list shared by all.
class Recorder : public Component {
public:
    // Static, so hooks from different Recorders land in one list and their order across objects
    // can be compared.
    static inline Shared<std::vector<std::string>> calls{};
    std::string label = "r";

    void declare(Declaration& d) override { d.field("label", label); }
    void Awake() override { note("Awake"); }
    void OnEnable() override { note("OnEnable"); }
    void Start() override { note("Start"); }
    void FixedUpdate() override { note("FixedUpdate"); }
    void Update() override { note("Update"); }
    void LateUpdate() override { note("LateUpdate"); }
    void OnDisable() override { note("OnDisable"); }
    void OnDestroy() override { note("OnDestroy"); }
    // Recorded as "Pause" or "Resume", so the hook's own name never appears in the list.
    void OnApplicationPause(bool paused) override { note(paused ? "Pause" : "Resume"); }

private:
    // The label is read at the moment of the call: a hook that runs while it still has its default
    // is noted as "r:Awake", and a later change leaves earlier entries as they were.
    void note(const char* hook) { calls->push_back(label + ":" + hook); }
};

// One field of every kind the scene data can set, and a few operations.
class Sampler : public Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    double ratio = 0;
    std::string text;
    Vec2 size;
    Vec3 offset;
    Color tint;
    Quat turn;
    Curve curve;
    Ref<GameObject> target;
    Ref<Sampler> peer;
    std::vector<Ref<GameObject>> points;
    std::vector<int> prices;
    // One total for the whole class, which is why it is declared with shared() and not field(); an
    // Add on one Sampler shows on the others.
    static inline Shared<int> total{0};
    std::vector<std::string> heard;

    // The strings are the names scene data and callers use, so renaming a member does not change
    // them, but editing a string does. `heard` is left undeclared: it is output for tests to read.
    void declare(Declaration& d) override {
        d.field("flag", flag).field("count", count).field("speed", speed).field("ratio", ratio);
        d.field("text", text).field("size", size).field("offset", offset).field("tint", tint);
        d.field("turn", turn).field("curve", curve).field("target", target).field("peer", peer);
        d.field("points", points).field("prices", prices).shared("total", total);
        d.operation("Ping", &Sampler::Ping).operation("Add", &Sampler::Add);
        d.operation("Say", &Sampler::Say).operation("Toggle", &Sampler::Toggle);
        d.operation("Scale", &Sampler::Scale);
    }
    void Ping() { heard.push_back("Ping"); }
    void Add(int n) { total = total + n; }
    void Say(std::string s) { heard.push_back(s); }
    void Toggle(bool on) { flag = on; }
    // Multiplies in place, so speed has to be set first: from the default 0 it stays 0, while 2
    // scaled by 1.5 gives 3.
    void Scale(float f) { speed *= f; }
};

} // namespace furrow::testing
