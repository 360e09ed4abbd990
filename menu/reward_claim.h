// The first-run screen: the policy to read and accept once, with a welcome reward of 500 coins; on
// later starts it moves straight on through its loading object.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <string>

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
    // The "Read the privacy policy" link: opens the policy (the menu's PRIVACY address) and
    // leaves the choice open: nothing is stored, the panel stays up.
    void Open_URL(std::string link);

private:
    Sequence quickExit();
    Sequence acceptExit();
    void move_on();
};

} // namespace furrow
