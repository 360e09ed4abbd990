/*
 * Collects points along the route and turns them into coins at the end. Checkpoints share one
 * count and one registered instance, so whichever of them is passed adds to the same run, and the
 * payout needs just one of them for its texts. Gift pickups stand apart: they leave the count
 * alone and only switch on what comes next.
 */
#include "level/checkpoints.h"

#include "core/coins.h"
#include "core/keys.h"
#include "level/level_rules.h"
#include "level/vehicle_reset.h"
#include "platform/physics/collider.h"
#include "platform/store/store.h"

#include <stdexcept>
#include <string>

namespace furrow {
namespace {

using level_rules::set_active;

// An effect copy at a place; an effect left out of the scene data is simply not shown.
void spawn_effect(Engine& engine, const Ref<GameObject>& effect, const GameObject& place) {
    if (effect) engine.instantiate(*effect, place.position(), place.rotation());
}

const GameObject& first_child_or_self(const GameObject& object) {
    const GameObject* child = object.child_count() > 0 ? object.child(0) : nullptr;
    return child ? *child : object;
}

void set_text(const Ref<Text>& text, int value) {
    if (text) text->text = std::to_string(value);
}

} // namespace

FURROW_COMPONENT(CheckpointsNC);
FURROW_COMPONENT(CheckpointsN1);

void CheckpointsNC::declare(Declaration& d) {
    d.shared("instance", instance)
        .field("partcals", partcals)
        .field("Coins", Coins)
        .field("totalcoin", totalcoin)
        .field("earncoin", earncoin)
        .shared("count", count)
        .operation("coins", &CheckpointsNC::coins);
}

void CheckpointsNC::Start() {
    instance = Ref<CheckpointsNC>(this);
    registered_ = true;
}

// The effect and the VehicleReset call both use this checkpoint's object, so hiding it comes last.
void CheckpointsNC::OnTriggerEnter(Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    count = coins::add(count, points_per_checkpoint);
    spawn_effect(engine(), partcals, first_child_or_self(game_object()));
    set_text(Coins, count);
    VehicleReset::passed(game_object(), other.game_object());
    // Hidden, it cannot be passed again.
    game_object().set_active(false);
}

// With 70 points the panel shows 70 earned and 220 in total, and 220 is credited. The count is not
// cleared, so every further call credits again: call it once per completed level.
void CheckpointsNC::coins() {
    set_text(earncoin, count);
    set_text(totalcoin, coins::add(count, level_bonus));
    credit(engine());
}

void CheckpointsNC::credit(Engine& engine) {
    // Widened before the addition, so a count near the int limit cannot overflow when the bonus is
    // added.
    coins::credit(engine.store(), keys::total_balance, static_cast<long long>(count) + level_bonus);
}

void CheckpointsNC::pay_registered(Engine& engine) {
    // The outer get reads the shared handle and the inner one its object, which is null if nothing
    // registered or the object is gone.
    if (CheckpointsNC* checkpoint = instance.get().get()) {
        checkpoint->coins();
        return;
    }
    if (!registered_) throw std::runtime_error("no CheckpointsNC has registered");
    credit(engine);
}

void CheckpointsN1::declare(Declaration& d) {
    d.field("NextGigt", NextGigt).field("Sounds", Sounds).field("animatedObject", animatedObject);
}

// The pickup's own place is needed for the effect, so it destroys itself only after everything
// else is done.
void CheckpointsN1::OnTriggerEnter(Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    spawn_effect(engine(), animatedObject, game_object());
    set_active(NextGigt, true);
    set_active(Sounds, true);
    engine().destroy(&game_object());
}

} // namespace furrow
