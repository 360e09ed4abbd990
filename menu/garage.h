// The garage: steps through the row of vehicles, shows each one's panel and price, and sells them.
#pragma once

#include "platform/animation/animation.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <vector>

namespace furrow {

class VehicleSelectionN : public Component {
public:
    std::vector<Ref<GameObject>> Panel; // 0 not enough coins, 1 bought
    std::vector<Ref<GameObject>> Vehicle;
    std::vector<Ref<GameObject>> Spec; // one per vehicle
    std::vector<int> VehiclePrice;     // one per vehicle
    Ref<GameObject> buyButton;
    Ref<GameObject> selectButton;
    Ref<GameObject> rightButton;
    Ref<GameObject> leftButton;
    Ref<Text> totalCoins;
    Ref<Text> price;
    // The vehicle on show; back to 0 whenever the garage opens.
    static inline Shared<int> _index{0};
    Ref<Animator> garage; // "from1to2" ... "from4to5"

    void declare(Declaration& d) override;
    void Start() override;

    void SetVehicle();
    void Right();
    void Left();
    void ButtonTrue();
    void Buy();
    void Ok();
    void SelectVehicle();
    void Back();
    void DisableAllSpec();
    void DisableAllVehicles();

private:
    bool owned(int vehicle) const;
    int balance() const;
    void lock_arrows();
    void set_arrows(bool interactable);
};

} // namespace furrow
