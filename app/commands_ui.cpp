// Play-script commands that touch the screen: taps go through the hit test,
// as a player's finger does.
#include "app/script_runner.h"
#include "platform/ui/layout.h"

#include <cmath>
#include <optional>

namespace furrow {
namespace {

std::string point_text(Vec2 p) {
    std::string text = "(";
    return text.append(to_text(p.x)).append(", ").append(to_text(p.y)).append(")");
}

// Where `tap` lands: X Y in screen pixels, or the centre of a target's
// rectangle. Nothing when the target is under no live canvas (its screen is
// hidden): that fails like a check.
std::optional<Vec2> tap_point(ScriptRun& run, Args args) {
    if (args.size() == 2) {
        const double x = run.number(args[0]);
        const double y = run.number(args[1]);
        if (!std::isfinite(x) || !std::isfinite(y)) throw ScriptError("a point is two numbers");
        return Vec2{static_cast<float>(x), static_cast<float>(y)};
    }
    const Target target = run.target(args[0]);
    Object* o = run.object(target);
    GameObject* object = dynamic_cast<GameObject*>(o);
    if (auto* c = dynamic_cast<Component*>(o)) object = &c->game_object();
    if (!object) throw ScriptError("nothing at " + target.text());
    const auto rect = UiSystem::of(run.engine()).screen_rect(*object);
    if (!rect) {
        run.fail("a rectangle on the screen for " + target.text(),
                 "none (no live canvas above it)");
        return std::nullopt;
    }
    return rect->center();
}

void tap(ScriptRun& run, Args args) {
    const std::optional<Vec2> at = tap_point(run, args);
    if (!at) return;
    const Vec2 point = *at;
    const UiHit hit = UiSystem::press_at(run.engine(), point);
    const std::string where = "something to tap at " + point_text(point);
    if (!hit.target) {
        run.fail(where, "nothing");
        return;
    }
    std::string report = "tapped " + hit.target->path() + " at " + point_text(point);
    if (Button* button = hit.button.get()) {
        const std::string path = button->game_object().path();
        report += hit.pressed ? ", pressed " + path : ", " + path + " is not interactable";
    } else {
        report += ", no button";
    }
    run.pass(report);
}

const CommandRegistration ui_commands{{
    {"tap", "tap X Y | tap TARGET", 1, 2, tap},
}};

} // namespace
} // namespace furrow
