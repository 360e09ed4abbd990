/*
 * Handles one patch per call: raises the count, updates the bar and the patch from it, and tells
 * the caller whether the target is reached. Nothing is kept here between calls; the state lives in
 * the caller's fields, reached through the references in Counter.
 */
#include "level/field_patches.h"

#include "core/keys.h"
#include "platform/physics/collider.h"
#include "platform/store/store.h"

namespace furrow::field_patches {
namespace {

// Story levels whose patches grow wheat. The tractor counter asks the same story key.
bool grows_wheat(int story_level) {
    return story_level == 5 || story_level == 9;
}

constexpr std::size_t plants_per_patch = 10;

void paint(GameObject* object, const Ref<Material>& material) {
    if (!object) return;
    if (auto* mesh = object->get_component<MeshRenderer>())
        mesh->set_shared_material(material.get());
}

} // namespace

bool work(Engine& engine, const Counter& counter, GameObject& patch) {
    counter.lvlMatCount += 1;
    // Computed from the count, not added up: 20 patches give 0.3 and 67 give 1.005, just over 1.
    if (Image* bar = counter.progressBar.get())
        bar->set_fill_amount(static_cast<float>(counter.lvlMatCount) * fill_per_patch);
    paint(patch.child(0), counter.newPartMat);
    if (grows_wheat(engine.store().get(keys::story_level)))
        if (GameObject* plants = patch.child(1))
            for (std::size_t i = 0; i < plants_per_patch; ++i)
                paint(plants->child(i), counter.wheatMat);
    if (auto* box = patch.get_component<BoxCollider>()) box->set_enabled(false);
    // Stays true past the target: 66 gives false, 67 and 68 give true.
    return counter.lvlMatCount > patches_to_complete - 1;
}

} // namespace furrow::field_patches
