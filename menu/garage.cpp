#include "menu/garage.h"

#include "core/coins.h"
#include "core/keys.h"
#include "flow/scene_names.h"
#include "level/story_level_manager.h"
#include "platform/device/device.h"
#include "platform/store/store.h"

#include <array>
#include <string>

namespace furrow {

FURROW_COMPONENT(VehicleSelectionN);

namespace {

// The view moves one place per parameter: parameter k is true while the index is past k.
constexpr std::array<const char*, 4> moves{"from1to2", "from2to3", "from3to4", "from4to5"};
constexpr double arrow_lock_seconds = 2.5;

template <class T> const T* at(const std::vector<T>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

void set_active(GameObject* object, bool active) {
    if (object) object->set_active(active);
}

void hide_all(const std::vector<Ref<GameObject>>& objects) {
    for (const auto& o : objects)
        set_active(o.get(), false);
}

} // namespace

void VehicleSelectionN::declare(Declaration& d) {
    d.field("Panel", Panel)
        .field("Vehicle", Vehicle)
        .field("Spec", Spec)
        .field("VehiclePrice", VehiclePrice)
        .field("buyButton", buyButton)
        .field("selectButton", selectButton)
        .field("rightButton", rightButton)
        .field("leftButton", leftButton)
        .field("totalCoins", totalCoins)
        .field("price", price)
        .shared("_index", _index)
        .field("garage", garage)
        .operation("SetVehicle", &VehicleSelectionN::SetVehicle)
        .operation("Right", &VehicleSelectionN::Right)
        .operation("Left", &VehicleSelectionN::Left)
        .operation("ButtonTrue", &VehicleSelectionN::ButtonTrue)
        .operation("Buy", &VehicleSelectionN::Buy)
        .operation("Ok", &VehicleSelectionN::Ok)
        .operation("SelectVehicle", &VehicleSelectionN::SelectVehicle)
        .operation("Back", &VehicleSelectionN::Back)
        .operation("DisableAllSpec", &VehicleSelectionN::DisableAllSpec)
        .operation("DisableAllVehicles", &VehicleSelectionN::DisableAllVehicles);
}

void VehicleSelectionN::Start() {
    engine().time().set_time_scale(1);
    _index = 0;
    Device::of(engine()).set_sleep_timeout(sleep_never);
    engine().store().set(keys::word_number(keys::vehicle_owned, 0), 1); // the first is a gift
    if (totalCoins) totalCoins->text = std::to_string(balance());
    SetVehicle();
}

// The garage spends the coins the player earns in levels and the shop spends; the older
// cash key is never credited, so a garage on it could sell nothing.
int VehicleSelectionN::balance() const {
    return engine().store().get(keys::total_balance);
}

bool VehicleSelectionN::owned(int vehicle) const {
    return vehicle >= 0 &&
           engine().store().get(keys::word_number(keys::vehicle_owned, vehicle)) == 1;
}

void VehicleSelectionN::SetVehicle() {
    const int index = _index;
    if (owned(index)) {
        if (price) price->text = std::to_string(0);
        set_active(buyButton.get(), false);
        set_active(selectButton.get(), true);
    } else {
        const int* cost = at(VehiclePrice, index);
        if (price) price->text = std::to_string(cost ? *cost : 0);
        set_active(buyButton.get(), true);
        set_active(selectButton.get(), false);
    }
    if (totalCoins) totalCoins->text = std::to_string(balance());
    DisableAllSpec();
    if (const Ref<GameObject>* spec = at(Spec, index)) set_active(spec->get(), true);
}

void VehicleSelectionN::Right() {
    const int index = _index;
    if (index >= 0 && index < static_cast<int>(moves.size()) && garage)
        garage->set_bool(moves[static_cast<std::size_t>(index)], true);
    if (index < static_cast<int>(Vehicle.size()) - 1) {
        _index = index + 1;
        lock_arrows();
    }
    SetVehicle();
}

void VehicleSelectionN::Left() {
    const int index = _index;
    if (index >= 1 && index <= static_cast<int>(moves.size()) && garage)
        garage->set_bool(moves[static_cast<std::size_t>(index - 1)], false);
    if (index > 0) {
        _index = index - 1;
        lock_arrows();
    }
    SetVehicle();
}

void VehicleSelectionN::lock_arrows() {
    // The view takes 2.5 s to glide to the next vehicle; the arrows wait for it.
    set_arrows(false);
    invoke("ButtonTrue", arrow_lock_seconds);
}

void VehicleSelectionN::set_arrows(bool interactable) {
    for (const Ref<GameObject>* arrow : {&rightButton, &leftButton})
        if (GameObject* o = arrow->get())
            if (Button* b = o->get_component<Button>()) b->interactable = interactable;
}

void VehicleSelectionN::ButtonTrue() {
    set_arrows(true);
    cancel_invoke("ButtonTrue");
}

void VehicleSelectionN::Buy() {
    const int index = _index;
    if (!owned(index)) {
        const int* cost = at(VehiclePrice, index);
        const int vehicle_price = cost ? *cost : 0;
        const int coins = balance();
        if (!cost || index < 0 || coins < vehicle_price) {
            // Also for a vehicle the scene gives no price: nothing is sold unpriced.
            if (const Ref<GameObject>* p = at(Panel, 0)) set_active(p->get(), true);
        } else {
            // The vehicle and its price land together, or neither does.
            Store& store = engine().store();
            store.atomically([&] {
                store.set(keys::total_balance, furrow::coins::add(coins, -vehicle_price));
                store.set(keys::word_number(keys::vehicle_owned, index), 1);
            });
            if (const Ref<GameObject>* p = at(Panel, 1)) set_active(p->get(), true);
        }
    }
    SetVehicle();
}

void VehicleSelectionN::Ok() {
    for (int i : {0, 1})
        if (const Ref<GameObject>* p = at(Panel, i)) set_active(p->get(), false);
}

// The garage's two ways out both lead to the main menu, the only menu scene there is: Back to
// its front panel, Select on to its level list, which the menu opens when the story manager's
// level-list flag is up.
void VehicleSelectionN::SelectVehicle() {
    GameManagertracOld::isLevelOn = true;
    engine().load_scene(scene_names::main_menu);
}

void VehicleSelectionN::Back() {
    engine().load_scene(scene_names::main_menu);
}

void VehicleSelectionN::DisableAllSpec() {
    hide_all(Spec);
}

void VehicleSelectionN::DisableAllVehicles() {
    hide_all(Vehicle);
}

} // namespace furrow
