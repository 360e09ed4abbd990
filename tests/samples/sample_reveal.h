// Shows an object of the sample scene a while after the scene starts.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class SampleReveal : public Component {
public:
    Ref<GameObject> target;
    float delay = 2;
    std::string message;

    void declare(Declaration& d) override;
    void Start() override;

    void Show();

private:
    Sequence reveal();
};

} // namespace furrow
