// The pieces an image is drawn with: one stretched quad, or nine for a sliced
// sprite, with borders that shrink to fit and a fill that cuts them off.
#include "platform/ui/image_quads.h"

#include <gtest/gtest.h>

#include <vector>

namespace furrow::testing {
namespace {

std::vector<ImageQuad> pieces(Vec4 rect, Vec4 border, Vec4 uv_border, float fill = 1) {
    const ImageQuads q = image_quads(rect, border, uv_border, fill);
    return {q.begin(), q.end()};
}

TEST(ImageQuads, APlainImageIsOneStretchedQuadCutByItsFill) {
    EXPECT_EQ(pieces({10, 20, 200, 100}, {}, {}),
              (std::vector<ImageQuad>{{{10, 20, 200, 100}, {0, 1, 1, 0}}}));
    EXPECT_EQ(pieces({10, 20, 200, 100}, {}, {}, 0.25f),
              (std::vector<ImageQuad>{{{10, 20, 50, 100}, {0, 1, 0.25f, 0}}}));
    EXPECT_TRUE(pieces({10, 20, 200, 100}, {}, {}, 0).empty());
    EXPECT_TRUE(pieces({10, 20, 0, 100}, {}, {}).empty());
}

TEST(ImageQuads, ASlicedImageKeepsItsCornersAndStretchesEdgesAndMiddle) {
    // Borders left 10, bottom 20, right 30, top 40 on the screen; a quarter of the sprite
    // each side.
    const auto q = pieces({0, 0, 200, 100}, {10, 20, 30, 40}, {0.25f, 0.25f, 0.25f, 0.25f});
    ASSERT_EQ(q.size(), 9u);
    // Rows from the top (the top border first), columns from the left.
    const ImageQuad want[9] = {{{0, 0, 10, 40}, {0, 1, 0.25f, 0.75f}},
                               {{10, 0, 160, 40}, {0.25f, 1, 0.75f, 0.75f}},
                               {{170, 0, 30, 40}, {0.75f, 1, 1, 0.75f}},
                               {{0, 40, 10, 40}, {0, 0.75f, 0.25f, 0.25f}},
                               {{10, 40, 160, 40}, {0.25f, 0.75f, 0.75f, 0.25f}},
                               {{170, 40, 30, 40}, {0.75f, 0.75f, 1, 0.25f}},
                               {{0, 80, 10, 20}, {0, 0.25f, 0.25f, 0}},
                               {{10, 80, 160, 20}, {0.25f, 0.25f, 0.75f, 0}},
                               {{170, 80, 30, 20}, {0.75f, 0.25f, 1, 0}}};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(q[i], want[i]) << "piece " << i;
}

TEST(ImageQuads, BordersTooBigForTheRectangleShrinkAndTheFillCutsThroughPieces) {
    // 60 + 60 across 80: each side shrinks to 40 and the middle column goes.
    const auto narrow = pieces({0, 0, 80, 200}, {60, 10, 60, 10}, {0.5f, 0.1f, 0.5f, 0.1f});
    ASSERT_EQ(narrow.size(), 6u);
    EXPECT_EQ(narrow[0], (ImageQuad{{0, 0, 40, 10}, {0, 1, 0.5f, 0.9f}}));
    EXPECT_EQ(narrow[1], (ImageQuad{{40, 0, 40, 10}, {0.5f, 1, 1, 0.9f}}));
    // Filled to 30 of 100: the left column whole, the middle cut to 20 of its 80.
    const auto bar = pieces({0, 0, 100, 20}, {10, 0, 10, 0}, {0.1f, 0, 0.1f, 0}, 0.3f);
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[0], (ImageQuad{{0, 0, 10, 20}, {0, 1, 0.1f, 0}}));
    EXPECT_FLOAT_EQ(bar[1].rect.z, 20);
    EXPECT_FLOAT_EQ(bar[1].uv.z, 0.1f + 0.8f * 0.25f);
}

} // namespace
} // namespace furrow::testing
