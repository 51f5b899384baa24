// Saves both configuration files in the folder given as the only argument, as the configuration
// tests' own start-up does (tests/config/save_run.h), so that a test can watch the system calls
// of a save from outside the process. Exit status 0 when both files were saved.
#include <cstdio>
#include <string>

#include "tests/config/save_run.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    return savetest::StartUpAndSave({std::string(argv[1]) + "/fenlow-setup", "-nogui"}, nullptr,
                                    nullptr)
               ? 0
               : 1;
}
