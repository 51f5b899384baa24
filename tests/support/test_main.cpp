// main() of every test executable: SDL runs headless (dummy video and audio drivers) and the
// tests know the source and build trees, unless the caller's environment says otherwise.
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

int main(int argc, char **argv)
{
    fixtures::SetEnv("SDL_VIDEODRIVER", "dummy", false);
    fixtures::SetEnv("SDL_AUDIODRIVER", "dummy", false);
    fixtures::SetEnv("FENLOW_SOURCE_DIR", FENLOW_SOURCE_ROOT, false);
    fixtures::SetEnv("FENLOW_BINARY_DIR", FENLOW_BINARY_ROOT, false);
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    fixtures::RemoveTestFolders();
    return status;
}
