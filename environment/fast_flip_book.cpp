/*
 * Picks the sprite from game time alone, so slow updates skip pictures instead of slowing the
 * cycle; an empty list returns early, before a remainder by zero.
 */
#include "environment/fast_flip_book.h"

#include "environment/flip_book.h"

namespace furrow {

FURROW_COMPONENT(gifFile1);

void gifFile1::declare(Declaration& d) {
    d.field("animatedImages", animatedImages).field("animatedImageObj", animatedImageObj);
}

void gifFile1::Update() {
    if (animatedImages.empty() || !animatedImageObj) return;
    animatedImageObj->sprite =
        animatedImages[flip_book_frame(engine().time().time(), 17, animatedImages.size())];
}

} // namespace furrow
