/*
 * Turns contacts with tagged patches into level progress by lending its own fields to the shared
 * patch code, then asks the level manager to complete once that code reports the target reached.
 */
#include "level/field_work.h"

#include "level/field_patches.h"
#include "level/story_level_manager.h"
#include "platform/physics/collider.h"

namespace furrow {

FURROW_COMPONENT(MaterialChanger);

void MaterialChanger::declare(Declaration& d) {
    d.field("newPartMat", newPartMat)
        .field("wheatMat", wheatMat)
        .field("progressBar", progressBar)
        .field("lvlMatCount", lvlMatCount)
        .field("Level", Level);
}

void MaterialChanger::Start() {
    // Discards any count that scene data loaded into the declared field.
    lvlMatCount = 0;
}

// Every patch past the 67th asks again; the manager completes a run once.
void MaterialChanger::OnTriggerEnter(Collider& other) {
    if (!other.game_object().compare_tag("MaterialChange")) return;
    // Holds references, so the increment made inside work lands in this component's lvlMatCount.
    const field_patches::Counter counter{newPartMat, wheatMat, progressBar, lvlMatCount};
    if (field_patches::work(engine(), counter, other.game_object()) && Level) Level->Completed();
}

} // namespace furrow
