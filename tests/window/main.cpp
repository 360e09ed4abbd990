// The window tests' main. Mesa's software driver is kept loaded to the end, so
// the leak checker can still name the frames of what it leaves behind.
#include <dlfcn.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
