// The settings' key list: each action with the key it is bound to. Tapping an action waits for
// the next key pressed and binds it (Escape cancels); a key another action has is swapped with
// it, a key kept for its own job is refused, and the line under the list says which. The
// bindings are kept in the store and applied at every scene start.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <vector>

namespace furrow {

class KeySettings : public Component {
public:
    Ref<GameObject> panel;       // the list, shown over the settings
    std::vector<Ref<Text>> keys; // one per action, in the keyboard's order of actions
    Ref<Text> status;            // what the last choice did

    void Start() override;
    void Update() override;
    void OnDisable() override; // a wait for a key ends with the screen
    void declare(Declaration& d) override;

    void Open();
    void Close();
    void Pick(int action); // waits for the key
    void Defaults();

    // The stored bindings, given to the keyboard (every scene start does it).
    static void apply(Engine& engine);

private:
    void save();
    void show();
    int picking_ = -1;
};

} // namespace furrow
