// The first-run screen: the policy to accept once, with a welcome reward of 500 coins; on
// later starts it moves straight on through its loading object.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace furrow {

class CLAIMREWARD : public Component {
public:
    static constexpr int welcome_reward = 500;

    // Scene references.
    Ref<GameObject> policypannel;
    Ref<GameObject> load; // carries the loader that moves on to the next scene
    Ref<Text> coinsText;

    void declare(Declaration& d) override;
    void Start() override;

    // Button handlers.
    void acceptpermission();
    void close();

private:
    Sequence quickExit();
    Sequence acceptExit();
    void move_on();
};

} // namespace furrow
