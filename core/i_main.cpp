// i_main: the program's entry. Takes its own copy of the command line, answers "-version", turns
// dropped files into option groups, expands response files, records the executable's folder and
// hands over to the setup shell.
#include <SDL.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "core/m_argv.h"
#include "core/m_loosefiles.h"
#include "core/m_misc.h"
#include "setup/mainmenu.h"

int main(int argc, char **argv)
{
    myargv_count = argc;
    // One spare slot holding no string after the last entry.
    myargv = static_cast<char **>(calloc(static_cast<size_t>(argc) + 1, sizeof(char *)));
    if (myargv == nullptr) {
        // A programming-level failure this early: there is nothing to report through yet.
        fprintf(stderr, "i_main: Assertion `myargv != NULL' failed.\n");
        abort();
    }
    for (int i = 0; i < argc; ++i)
        myargv[i] = M_DupString(argv[i]);

    // Dates in the user's form; numbers keep the portable form (a full stop as decimal point),
    // which the configuration files rely on.
    setlocale(LC_TIME, "");

    // Only the arguments as given count here, before dropped files and response files.
    if (M_ArgPresent("-version") || M_ArgPresent("--version")) {
        printf("Fenlow Vorn 7.0.0\n");
        exit(0);
    }

    M_ReorderLooseFiles();
    M_ExpandResponseFiles();
    M_RecordExeDirectory();

    // The setup wants Ctrl+C and the like to end it the ordinary way, not through SDL.
    SDL_SetHint("SDL_NO_SIGNAL_HANDLERS", "1");

    SetupMain();
    return 0;
}
