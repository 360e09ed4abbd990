// The `furrow` executable.
#include "platform/engine.h"

int main() {
    furrow::Engine engine;
    return 0;
}
