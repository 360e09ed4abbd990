// Play-script commands for recordings: frames of recorded lengths, and checks of where things
// stand and which way they moved.
#include "app/script_runner.h"

#include <cmath>
#include <cstdio>

namespace furrow {
namespace {

GameObject& object_of(ScriptRun& run, const Word& word) {
    const Target target = run.target(word);
    Object* o = run.object(target);
    if (auto* c = dynamic_cast<Component*>(o)) return c->game_object();
    if (auto* g = dynamic_cast<GameObject*>(o)) return *g;
    throw ScriptError("nothing at " + target.text());
}

Vec3 point_of(const Word& word) {
    float x = 0, y = 0, z = 0;
    char end = 0;
    if (std::sscanf(word.text.c_str(), "(%f,%f,%f%c", &x, &y, &z, &end) != 4 || end != ')' ||
        !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        throw ScriptError("a position is written (X,Y,Z), found " + word.text);
    return {x, y, z};
}

std::string point_text(Vec3 p) {
    return "(" + to_text(p.x) + ", " + to_text(p.y) + ", " + to_text(p.z) + ")";
}

// Each value is the length of one frame, in seconds: a recording replays its frames exactly.
void frame(ScriptRun& run, Args args) {
    for (const Word& w : args) {
        const double dt = run.non_negative(w);
        if (dt > 1) throw ScriptError("a frame lasts at most 1 s, found " + w.text);
        run.engine().clock().set_next_frame_time(dt);
        run.engine().step();
    }
}

void expect_position(ScriptRun& run, Args args) {
    const GameObject& object = object_of(run, args[0]);
    const Vec3 want = point_of(args[1]);
    const double tolerance = args.size() > 2 ? run.non_negative(args[2]) : 0.01;
    const Vec3 at = object.position();
    run.check((at - want).length() <= tolerance,
              object.path() + " at " + point_text(want) + " within " + to_text(tolerance),
              point_text(at));
}

// Runs frames until the object has gone DISTANCE from where it stood, along its own forward,
// back, left or right as it faced when the command began.
void until_moved(ScriptRun& run, Args args) {
    const GameObject& object = object_of(run, args[0]);
    const std::string& way = args[1].text;
    Vec3 dir;
    if (way == "forward")
        dir = object.forward();
    else if (way == "back")
        dir = object.forward() * -1.0f;
    else if (way == "right")
        dir = object.right();
    else if (way == "left")
        dir = object.right() * -1.0f;
    else
        throw ScriptError("a way is forward, back, left or right, found " + way);
    const double distance = run.non_negative(args[2]);
    const double seconds = args.size() > 3 ? run.non_negative(args[3]) : 60;
    const Ref<GameObject> ref(const_cast<GameObject*>(&object));
    const Vec3 from = object.position();
    float gone = 0;
    const bool reached = run.run_until(
        [&] {
            const GameObject* o = ref.get();
            if (!o) return false;
            const Vec3 d = o->position() - from;
            gone = d.x * dir.x + d.y * dir.y + d.z * dir.z;
            return gone >= distance;
        },
        seconds);
    run.check(reached,
              object.path() + " moved " + to_text(distance) + " " + way + " within " +
                  to_text(seconds) + " s",
              to_text(gone) + " " + way);
}

const CommandRegistration record_commands{{
    {"frame", "frame SECONDS [SECONDS...]", 1, 64, frame},
    {"expect position", "expect position TARGET (X,Y,Z) [TOLERANCE]", 2, 3, expect_position},
    {"until moved", "until moved TARGET forward|back|left|right DISTANCE [SECONDS]", 3, 4,
     until_moved},
}};

} // namespace
} // namespace furrow
