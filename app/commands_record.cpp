// Play-script commands for recordings: frames of recorded lengths, and checks of where things
// stand and which way they moved.
#include "app/script_runner.h"
#include "platform/physics/rigidbody.h"

#include <algorithm>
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

// Stands the object at a place, turned by Euler degrees, its body at rest: a vehicle tipped on
// its roof, say.
void place(ScriptRun& run, Args args) {
    GameObject& object = object_of(run, args[0]);
    const Vec3 at = point_of(args[1]);
    const Quat turn = args.size() > 2 ? Quat::euler(point_of(args[2])) : object.rotation();
    object.set_position_and_rotation(at, turn);
    if (auto* body = object.get_component<Rigidbody>()) {
        body->set_velocity({});
        body->set_angular_velocity({});
    }
}

void expect_upright(ScriptRun& run, Args args) {
    const GameObject& object = object_of(run, args[0]);
    const double tolerance = args.size() > 1 ? run.non_negative(args[1]) : 5;
    const float lean = std::acos(std::clamp(object.up().y, -1.0f, 1.0f)) * rad_to_deg;
    run.check(lean <= tolerance,
              object.path() + " upright within " + to_text(tolerance) + " degrees",
              "leaning " + to_text(lean) + " degrees");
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
    {"place", "place TARGET (X,Y,Z) [(RX,RY,RZ)]", 2, 3, place},
    {"expect upright", "expect upright TARGET [DEGREES]", 1, 2, expect_upright},
    {"until moved", "until moved TARGET forward|back|left|right DISTANCE [SECONDS]", 3, 4,
     until_moved},
}};

} // namespace
} // namespace furrow
