// mainmenu: the start-up sequence after the command line, the main menu with its preset key
// sequence, and the quit prompt.
#include "setup/mainmenu.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/m_config.h"
#include "core/i_system.h"
#include "core/m_misc.h"
#include "platform/platform.h"
#include "setup/accessibility.h"
#include "setup/binding.h"
#include "setup/display.h"
#include "setup/execute.h"
#include "setup/gamepad.h"
#include "setup/identity.h"
#include "setup/keyboard.h"
#include "setup/mode.h"
#include "setup/screen.h"
#include "setup/mouse.h"
#include "setup/multiplayer.h"
#include "setup/sound.h"
#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_errorwin.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_strut.h"
#include "ui/ts_window.h"

// A fatal error that the system's message box cannot show (SDL's box on X11 needs core fonts
// that many desktops lack) is shown in a window of the program's own. Installed before main runs,
// so that errors in reading the command line are shown too.
static const bool error_window_installed = (I_SetErrorWindow(TS_ShowErrorWindow), true);

// Up, Up, Down, Down, Left, Right, Left, Right, B, A, Enter.
static const int preset_sequence[] = {
    TS_KEY_UP,   TS_KEY_UP,    TS_KEY_DOWN, TS_KEY_DOWN, TS_KEY_LEFT,  TS_KEY_RIGHT,
    TS_KEY_LEFT, TS_KEY_RIGHT, 'b',         'a',         TS_KEY_ENTER,
};
constexpr int PRESET_LENGTH = sizeof(preset_sequence) / sizeof(preset_sequence[0]);
static int preset_position = 0;

struct PresetInt {
    const char *name;
    int value;
};

// Pairs of names bound to one program variable in some games (key_lookUp and key_lookup) are
// both listed: whichever is bound for the game sets the variable.
static const PresetInt preset_ints[] = {
    {"key_up", 'w'},
    {"key_down", 's'},
    {"key_strafeleft", 'a'},
    {"key_straferight", 'd'},
    {"key_demospeed", '+'},
    {"key_jump", '/'},
    {"key_lookUp", TS_KEY_PGUP},
    {"key_lookup", TS_KEY_PGUP},
    {"key_lookDown", TS_KEY_PGDN},
    {"key_lookdown", TS_KEY_PGDN},
    {"key_lookcenter", TS_KEY_HOME},
    {"key_flyup", TS_KEY_INS},
    {"key_flydown", TS_KEY_DEL},
    {"key_flycenter", TS_KEY_END},
    {"key_prevweapon", ','},
    {"key_nextweapon", '.'},
    {"key_invLeft", '['},
    {"key_invleft", '['},
    {"key_invRight", ']'},
    {"key_invright", ']'},
    {"key_message_refresh", '\''},
    {"key_mission", 'i'},
    {"key_invPop", 'o'},
    {"key_invKey", 'p'},
    {"key_multi_msgplayer1", 'g'},
    {"key_multi_msgplayer2", 'h'},
    {"key_multi_msgplayer3", 'j'},
    {"key_multi_msgplayer4", 'k'},
    {"key_multi_msgplayer5", 'v'},
    {"key_multi_msgplayer6", 'b'},
    {"key_multi_msgplayer7", 'n'},
    {"key_multi_msgplayer8", 'm'},
    {"mouseb_prevweapon", 4},
    {"mouseb_nextweapon", 3},
    {"snd_musicdevice", 3},
    {"joyb_speed", 29},
    {"vanilla_savegame_limit", 0},
    {"vanilla_keyboard_mapping", 0},
    {"vanilla_demo_limit", 0},
    {"graphical_startup", 0},
    {"show_envorn", 0},
    {"dclick_use", 0},
    {"novert", 1},
    {"png_screenshots", 1},
    {"runcentering", 0},
};

void ApplyControlPreset(void)
{
    for (const PresetInt &preset : preset_ints) {
        ConfigVariable *variable = M_LookupVariable(preset.name);
        if (variable->bound && variable->location != nullptr)
            *static_cast<int *>(variable->location) = preset.value;
    }
    M_AssignVariableText("snd_dmxoption", "-opl3 -reverse");
}

// The main menu's key listener: watches for the preset sequence. Every key but the one that
// completes it goes on to the menu.
static int MainMenuKey(TS_Window *window, int key, void *user_data)
{
    if (key != preset_sequence[preset_position]) {
        preset_position = 0; // a wrong key is not tried as the start of a new sequence
        return 0;
    }
    if (++preset_position < PRESET_LENGTH)
        return 0;
    preset_position = 0;
    ApplyControlPreset();
    // Glyph 1 of the code page (a smiling face); text is UTF-8, so it is written as U+263A.
    TS_ShowMessage(nullptr, "    \u263a    ");
    return 1;
}

const char *LaunchLabel(GameMission mission)
{
    switch (mission) {
    case vorn:
        return "Save parameters and launch VORN";
    case brevane:
        return "Save parameters and launch Brevane";
    case quolm:
        return "Save parameters and launch Quolm";
    case pellox:
        return "Save parameters and launch PELLOX!";
    default:
        return "Save parameters and launch game";
    }
}

static void QuitSaving(TS_Widget *widget, void *user_data)
{
    if (!M_WriteConfigFiles()) {
        // The store has kept the old file. Keep the settings in memory: the player can try
        // again, or leave with "  No   ".
        ShowSaveFailure();
        return;
    }
    SetupCloseScreen();
    exit(0);
}

static void QuitWithoutSaving(TS_Widget *widget, void *user_data)
{
    SetupCloseScreen();
    exit(0);
}

void QuitPrompt(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow(nullptr);
    TS_Label *label = TS_NewLabel("Exiting setup.\nSave settings?");
    TS_Button *yes = TS_NewButtonCb("  Yes  ", QuitSaving, nullptr);
    TS_Button *no = TS_NewButtonCb("  No   ", QuitWithoutSaving, nullptr);
    TS_WidgetSetAlign(label, TS_ALIGN_CENTER);
    TS_WidgetSetAlign(yes, TS_ALIGN_CENTER);
    TS_WidgetSetAlign(no, TS_ALIGN_CENTER);
    TS_TableAddMany(window, label, TS_NewStrut(24, 0), yes, no);
    TS_WindowSetAction(window, 0, nullptr);
    TS_WindowSetAction(window, 1, TS_NewAbortAction(window));
    TS_WindowSetAction(window, 2, nullptr);
}

TS_Window *OpenMainMenu(void)
{
    TS_Window *window = TS_NewWindow("Main Menu");
    TS_WindowSetHelp(window, "/setup");

    // One row per dialog, in this order, each added with its dialog:
    //   "Configure Display"           OpenDisplayDialog
    TS_TableAdd(window, TS_NewButtonCb("Configure Display", OpenDisplayDialog, nullptr));
    //   "Configure Sound"             OpenSoundDialog
    TS_TableAdd(window, TS_NewButtonCb("Configure Sound", OpenSoundDialog, nullptr));
    TS_TableAdd(window, TS_NewButtonCb("Configure Keyboard", OpenKeyboardDialog, nullptr));
    TS_TableAdd(window, TS_NewButtonCb("Configure Mouse", OpenMouseDialog, nullptr));
    TS_TableAdd(window, TS_NewButtonCb(
                            "Configure Gamepad/Joystick",
                            [](TS_Widget *, void *) { OpenGamepadDialog(); }, nullptr));
    //   "Accessibility"               OpenAccessibilityDialog
    TS_TableAdd(window, TS_NewButtonCb("Accessibility", OpenAccessibilityDialog, nullptr));
    TS_TableAdd(window, TS_NewButtonCb(LaunchLabel(current_mission), LaunchAndExit, nullptr));
    TS_TableAdd(window, TS_NewStrut(0, 1));
    TS_TableAdd(window, TS_NewButtonCb("Start a Network Game", OpenStartGameDialog, nullptr));
    TS_TableAdd(window, TS_NewButtonCb("Join a Network Game", OpenJoinGameDialog, nullptr));
    TS_TableAdd(window,
                TS_NewButtonCb("Multiplayer Configuration", OpenMultiplayerConfigDialog, nullptr));

    TS_WindowAction *quit = TS_NewAction(TS_KEY_ESCAPE, "Quit");
    TS_Connect(quit, "pressed", QuitPrompt, nullptr);
    TS_WindowSetAction(window, 0, quit);
    TS_WindowAction *warp = TS_NewAction(TS_KEY_F2, "Warp");
    TS_Connect(warp, "pressed", OpenWarpDialog, nullptr);
    TS_WindowSetAction(window, 1, warp);
    // The right slot keeps the window's default.

    preset_position = 0;
    TS_WindowOnKey(window, MainMenuKey, nullptr);
    return window;
}

void ContinueSetup(void)
{
    SetDesktopTitle();
    // Beside the executable, unless its folder cannot be written (a system-wide install): then
    // the per-user folder, which every launch names to the game.
    char *user_folder = PL_UserConfigFolder(GameExecutableName());
    M_UseConfigDirectory(user_folder);
    free(user_folder);
    BindGameVariables();
    // Defaults first, so that values stored in the files replace them.
    DefaultChatMacros();
    DefaultPlayerName();
    M_ReadConfigFiles();
    M_SetMusicPackDir();
    OpenMainMenu();
    // A file that is there but could not be read will not be saved over: tell the player now,
    // before any change is made in vain.
    if (M_ReadFailureText()[0] != '\0') {
        ShowFailureMessage(nullptr,
                           std::string("A configuration file could not be read and will "
                                       "not\nbe replaced when the settings are saved:\n\n") +
                               M_ReadFailureText());
    }
}

void SetupMain(void)
{
    // When the game is known at once, ContinueSetup runs inside this call and the main menu is
    // created before the screen opens.
    SelectGame(ContinueSetup);
    SetupOpenScreen();
    TS_RunDesktop();
}
