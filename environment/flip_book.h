// Shows a list of sprites on a UI image one after the other, three a second, by game time.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <cstddef>
#include <vector>

namespace furrow {

// The sprite a flip-book of `count` pictures shows at game time `time`.
inline std::size_t flip_book_frame(float time, float frames_per_second, std::size_t count) {
    const auto whole = static_cast<long long>(time * frames_per_second);
    return whole < 0 ? 0 : static_cast<std::size_t>(whole) % count;
}

class gifFile : public Component {
public:
    std::vector<Ref<Sprite>> animatedImages;
    Ref<Image> animatedImageObj;

    void declare(Declaration& d) override;
    void Update() override;
};

} // namespace furrow
