// i_main: the program's entry. Takes its own copy of the command line, answers "-version" and
// "--help", turns dropped files into option groups, expands response files, refuses arguments
// that no response file could pass on, records the executable's folder and hands over to the
// setup shell.
#include <SDL.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/m_argv.h"
#include "gamedata/m_loosefiles.h"
#include "core/m_misc.h"
#include "platform/platform.h"
#include "setup/mainmenu.h"
#include "ui/ts_speech.h"

static const char usage_text[] =
    "Usage: fenlow-setup [options] [files...]\n"
    "Edits the settings of one of the games Vorn, Brevane, Quolm and Pellox in a text-mode\n"
    "window, keeps them in the game's two configuration files and launches the game.\n"
    "\n"
    "Options read by the setup itself:\n"
    "  -game NAME            set up the game NAME: vorn, brevane, quolm or pellox\n"
    "  -config FILE          use FILE as the main configuration file\n"
    "  -extraconfig FILE     use FILE as the extra configuration file\n"
    "  -savedir FOLDER       keep saved games in FOLDER\n"
    "  -cdrom                keep saved games in the configuration folder\n"
    "  -port N               the UDP port servers listen on: the local-network search is\n"
    "                        sent to it, and a server address without a port means it\n"
    "                        (2342 by default; the search's own port is any free one)\n"
    "  -nogui                report a fatal error on standard error only, without a window\n"
    "  -terminal             show the setup in this terminal instead of a window (also done\n"
    "                        when no display can be opened and both standard input and\n"
    "                        output are terminals)\n"
    "  -speech               speak the screen through the system's speech service (also when\n"
    "                        FENLOW_SPEECH=1, or when the desktop reports a screen reader)\n"
    "  @FILE, -response FILE read further arguments from FILE\n"
    "  -version, --version   print the version and end\n"
    "  -h, -help, --help     print this text and end\n"
    "Every other argument, and every file given, is passed on to the game when it is launched.\n"
    "\n"
    "Keys:\n"
    "  Alt+Enter, F11        switch the setup's window between a window and full screen\n"
    "                        (the game's own full-screen setting stays as it is)\n"
    "  F12                   turn speech on or off (said aloud)\n"
    "  F5                    with speech on, read the whole window and its actions aloud\n"
    "\n"
    "Game controller (any pad SDL knows as a game controller, plugged in at any time):\n"
    "  D-pad, left stick     move (held, they repeat like keys)\n"
    "  A                     Enter: press, choose, start and end typing in a box\n"
    "  B                     Escape: close or cancel\n"
    "  Start                 the window's F10 action, where it has one (launch)\n"
    "  LB, RB                Page Up, Page Down in lists and panes\n"
    "  Y                     list the window's actions (and its help page) to press one;\n"
    "                        on a key, button or axis field also Clear (Delete: none),\n"
    "                        on a text box Clear (Delete: empty)\n"
    "  Typing is on the keyboard, or on the system's on-screen keyboard where it has one.\n"
    "  While a control waits for a button or the controller is being set up, the\n"
    "  controller's input goes to that window only.\n"
    "\n"
    "The names fenlow-vorn-setup, fenlow-brevane-setup, fenlow-quolm-setup and\n"
    "fenlow-pellox-setup choose their game; fenlow-setup alone asks which game to set up.\n"
    "\n"
    "Files (main and extra configuration file per game):\n"
    "  Vorn: default.cfg, fenlow-vorn.cfg      Brevane: brevane.cfg, fenlow-brevane.cfg\n"
    "  Quolm: quolm.cfg, fenlow-quolm.cfg      Pellox: pellox.cfg, fenlow-pellox.cfg\n"
    "They are kept beside the program, or in $XDG_CONFIG_HOME/fenlow-GAME/ (by default\n"
    "~/.config/fenlow-GAME/) when the program's folder cannot be written. The game executable\n"
    "(fenlow-vorn, ...) is started from the program's folder.\n"
    "\n"
    "Environment:\n"
    "  FENLOW_MASTER_SERVER  the master server the Internet search asks, as HOST or\n"
    "                        HOST:PORT (master.fenlow-games.net:2342 by default)\n"
    "\n"
    "See the manual page fenlow-setup(6) for more.\n";

// Speech is never stored in the configuration files: it is asked for at each start, by the
// command line, the environment, or the desktop's own screen reader.
static bool SpeechWanted(void)
{
    if (M_ArgPresent("-speech")) {
        return true;
    }
    char *value = PL_GetEnvironment("FENLOW_SPEECH");
    bool wanted = value != nullptr && strcmp(value, "1") == 0;
    free(value);
    return wanted || PL_ScreenReaderRunning();
}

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

    if (M_ArgPresent("--help") || M_ArgPresent("-help") || M_ArgPresent("-h")) {
        fputs(usage_text, stdout);
        exit(0);
    }

    M_ReorderLooseFiles();
    M_ExpandResponseFiles();
    M_RefuseArgumentsNoResponseFileCanHold();
    M_RecordExeDirectory();

    // The setup wants Ctrl+C and the like to end it the ordinary way, not through SDL.
    SDL_SetHint("SDL_NO_SIGNAL_HANDLERS", "1");

    if (SpeechWanted()) {
        // On failure one line on standard error says why, and the program runs on silent.
        TS_SpeechSetEnabled(1);
    }
    SetupMain();
    return 0;
}
