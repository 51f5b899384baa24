// Saves both configuration files in the folder given as the only argument, with one bound row
// each and changed values (those the configuration tests expect), so that a test can watch the
// system calls of a save from outside the process. Exit status 0 when both files were saved.
#include <cstdio>
#include <string>

#include "config/m_config.h"
#include "core/m_argv.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    std::string program = std::string(argv[1]) + "/fenlow-setup";
    const char *arguments[] = {program.c_str(), "-nogui"};
    M_SetArguments(2, arguments);
    M_RecordExeDirectory();
    M_UseConfigDirectory(nullptr);
    M_ChooseConfigFileNames("default.cfg", "fenlow-vorn.cfg");
    static int sensitivity = 1, fullscreen = 0;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    M_LinkIntVariable("fullscreen", &fullscreen);
    M_ReadConfigFiles();
    sensitivity = 9;
    fullscreen = 1;
    return M_WriteConfigFiles() ? 0 : 1;
}
