// binding: the fixed order in which every configuration variable of the chosen game is bound,
// the dialogs' binders included, and the variables that no dialog edits.
#include "setup/binding.h"

#include <cstdlib>

#include "config/m_config.h"
#include "config/m_controls.h"
#include "core/m_misc.h"
#include "platform/platform.h"
#include "setup/accessibility.h"
#include "setup/compatibility.h"
#include "setup/display.h"
#include "setup/gamepad.h"
#include "setup/identity.h"
#include "setup/keyboard.h"
#include "setup/mode.h"
#include "setup/mouse.h"
#include "setup/sound.h"

// Bound by BindGameVariables for the games that have them; the initial values are the defaults
// written when no file sets them. Strings are heap copies, as the loader leaves them.
static int detail_level = 0;
static int show_messages = 1;
static char *savegame_directory = nullptr;
static int screen_size = 10;
static char *back_flat = nullptr;
static char *nickname = nullptr;
static int comport = 0;

void BindGameVariables(void)
{
    // The variables of no dialog start from their initial values: a second binding in one
    // process (tests bind game after game) must not see the last game's values. A bound row
    // may still point at an old string: it is left be.
    detail_level = 0;
    show_messages = 1;
    savegame_directory = nullptr;
    screen_size = 10;
    back_flat = nullptr;
    nickname = nullptr;
    comport = 0;

    // 1. Controls.
    M_LinkCommonControls();
    M_LinkWeaponControls();
    M_LinkAutomapControls();
    M_LinkMenuControls();
    if (current_mission == brevane || current_mission == quolm)
        M_LinkFlightControls();
    if (current_mission == quolm)
        M_LinkArtifactControls();
    if (current_mission == pellox)
        M_LinkPelloxControls();

    // 2. The dialogs' own bindings, each added here with its dialog, in exactly this order:
    //    BindAccessibilitySettings (accessibility dialog)
    BindAccessibilitySettings();
    //    BindExtendedSettings      (compatibility and extended options)
    BindExtendedSettings();
    //    BindDisplaySettings       (display dialog)
    BindDisplaySettings();
    BindGamepadSettings();
    BindKeyboardSettings();
    BindMouseSettings();
    //    BindSoundSettings         (sound dialog)
    BindSoundSettings();

    // 3.-5. The variables of no dialog.
    if (current_mission == vorn) {
        M_LinkIntVariable("detaillevel", &detail_level);
        M_LinkIntVariable("show_messages", &show_messages);
    }
    if (current_mission == quolm) {
        M_LinkStringVariable("savedir", &savegame_directory);
        M_LinkIntVariable("messageson", &show_messages);
        free(savegame_directory);
        savegame_directory = M_SavegameDirectory("quolm.wad");
        if (savegame_directory[0] == '\0') {
            // Saves next to the executable: the game's own folder for them.
            free(savegame_directory);
            const char separator[2] = {PL_DirSeparator(), '\0'};
            savegame_directory = M_StringJoin("qolmdata", separator);
        }
    }
    if (current_mission == pellox) {
        screen_size = 10;
        if (back_flat == nullptr)
            back_flat = M_DupString("F_PAVE01");
        // No file form exists for a missing string: an unset nickname is written as "".
        if (nickname == nullptr)
            nickname = M_DupString("");
        M_LinkStringVariable("back_flat", &back_flat);
        M_LinkStringVariable("nickname", &nickname);
        M_LinkIntVariable("screensize", &screen_size);
        M_LinkIntVariable("comport", &comport);
    } else {
        M_LinkIntVariable("screenblocks", &screen_size);
    }

    // 6. Player name, chat macros and, through M_LinkChatControls, the chat keys.
    BindMultiplayerSettings();
}
