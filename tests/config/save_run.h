// One start-up and save of both configuration files as the configuration tests run it, shared by
// the tests' child processes and the save helper program: the command line given, the files
// beside the program ("default.cfg" and "fenlow-vorn.cfg"), one bound row in each, both values
// changed, then the save.
#pragma once

#include <string>
#include <vector>

#include "config/m_config.h"
#include "core/m_argv.h"

namespace savetest
{

// Starts up with arguments (entry 0 the program path), changes mouse_sensitivity to 9 and
// fullscreen to 1, runs before_save when given and saves. *report (when given) gets
// M_ReadFailureText, "|" and M_SaveFailureText. Returns M_WriteConfigFiles' result.
inline int StartUpAndSave(const std::vector<std::string> &arguments, void (*before_save)(void),
                          std::string *report)
{
    std::vector<const char *> pointers;
    for (const std::string &argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    M_SetArguments(static_cast<int>(pointers.size()), pointers.data());
    M_RecordExeDirectory();
    M_ResetConfigForTest();
    M_UseConfigDirectory(nullptr);
    M_ChooseConfigFileNames("default.cfg", "fenlow-vorn.cfg");
    static int sensitivity = 1, fullscreen = 0;
    M_LinkIntVariable("mouse_sensitivity", &sensitivity);
    M_LinkIntVariable("fullscreen", &fullscreen);
    M_ReadConfigFiles();
    std::string text = M_ReadFailureText() + std::string("|");
    sensitivity = 9;
    fullscreen = 1;
    if (before_save != nullptr) {
        before_save();
    }
    int saved = M_WriteConfigFiles();
    if (report != nullptr) {
        *report = text + M_SaveFailureText();
    }
    return saved;
}

} // namespace savetest
