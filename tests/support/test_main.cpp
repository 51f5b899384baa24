// main() of every test executable: SDL runs headless (dummy video and audio drivers) and the
// tests know the source and build trees, unless the caller's environment says otherwise.
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("FENLOW_SOURCE_DIR", FENLOW_SOURCE_ROOT, 0);
    setenv("FENLOW_BINARY_DIR", FENLOW_BINARY_ROOT, 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
