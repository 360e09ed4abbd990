#include "environment/flip_book.h"

namespace furrow {

FURROW_COMPONENT(gifFile);

void gifFile::declare(Declaration& d) {
    d.field("animatedImages", animatedImages).field("animatedImageObj", animatedImageObj);
}

void gifFile::Update() {
    if (animatedImages.empty() || !animatedImageObj) return;
    // Scaled time: the flip-book stands still while the game is paused.
    animatedImageObj->sprite =
        animatedImages[flip_book_frame(engine().time().time(), 3, animatedImages.size())];
}

} // namespace furrow
