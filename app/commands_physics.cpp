// Play-script commands that move things through the physics world: into and
// out of trigger volumes, and driving the vehicle.
#include "app/script_runner.h"
#include "platform/physics/body_interpolation.h"
#include "platform/physics/collider.h"
#include "platform/physics/script_moves.h"
#include "platform/vehicle/script_drive.h"

#include <set>

namespace furrow {
namespace {

// The object carrying the single active component of the class.
GameObject& mover_of(ScriptRun& run, const Word& word) {
    return run.component(word.text).game_object();
}

// A trigger volume that can report a contact: a switched-off one (a worked field patch)
// never will.
bool has_enabled_trigger(const GameObject& o) {
    for (const Collider* c : o.get_components_in_children<Collider>())
        if (c->is_trigger && c->is_active_and_enabled()) return true;
    return false;
}

// Active objects a TARGET names that have an enabled trigger volume, in scene order: "#Tag",
// or a component class.
std::vector<GameObject*> targets_of(ScriptRun& run, const Word& word) {
    std::vector<GameObject*> out;
    if (word.text.starts_with('#')) {
        out = run.engine().find_with_tag(word.text.substr(1));
    } else {
        run.component_type(word.text); // unknown classes are script errors
        for (Component* c : run.active_components(word.text))
            if (out.empty() || out.back() != &c->game_object()) out.push_back(&c->game_object());
    }
    std::erase_if(out, [](const GameObject* o) { return !has_enabled_trigger(*o); });
    return out;
}

void enter(ScriptRun& run, Args args) {
    GameObject& mover = mover_of(run, args[0]);
    const int count = args.size() > 2 ? run.integer(args[2]) : 1;
    if (count < 1) throw ScriptError("enter takes a count of 1 or more");
    // Entering one target may switch on the next (checkpoints do): look again
    // before each, and never enter the same object twice.
    std::set<const GameObject*> entered;
    for (int i = 0; i < count; ++i) {
        GameObject* next = nullptr;
        for (GameObject* o : targets_of(run, args[1]))
            if (!entered.contains(o) && o != &mover && !o->is_descendant_of(mover)) {
                next = o;
                break;
            }
        if (!next) {
            run.fail(std::to_string(count) + " active " + args[1].text +
                         " with an enabled trigger to enter",
                     std::to_string(i));
            return;
        }
        entered.insert(next);
        if (std::string error = enter_trigger(run.engine(), mover, *next); !error.empty()) {
            run.fail("a contact with " + next->path(), error);
            return;
        }
    }
    run.pass();
}

void leave(ScriptRun& run, Args args) {
    GameObject& mover = mover_of(run, args[0]);
    if (std::string error = leave_triggers(run.engine(), mover); !error.empty())
        run.fail("every trigger left", error);
    else
        run.pass();
}

void drive(ScriptRun& run, Args args) {
    const double throttle = run.in_range(args[0], -1, 1);
    const double steer = run.in_range(args[1], -1, 1);
    const double seconds = run.non_negative(args[2]);
    drive_for(run.engine(), static_cast<float>(throttle), static_cast<float>(steer), seconds);
}

// Bodies stand between their step poses from Update on, as in a window; a recording made in a
// window starts with it, so the game reads the same poses when it replays headless.
void interpolate(ScriptRun& run, Args) {
    run.engine().system<BodyInterpolation>();
}

const CommandRegistration physics_commands{{
    {"enter", "enter MOVER TARGET [COUNT]", 2, 3, enter},
    {"leave", "leave MOVER", 1, 1, leave},
    {"drive", "drive THROTTLE STEER SECONDS", 3, 3, drive},
    {"interpolate", "interpolate", 0, 0, interpolate},
}};

} // namespace
} // namespace furrow
