// compatibility: the per-game table of extended options and the compatibility switches.
#include "setup/compatibility.h"

#include "config/m_config.h"
#include "setup/mode.h"

namespace
{

// The extended options, one field per name. Freelook has two fields: Vorn's engine keeps its own.
struct ExtendedOptions {
    // The initialisers are the defaults, used both at start-up and by
    // ResetExtendedSettingsForTest. Most are 0; the exceptions are extautomap, gamma, hires,
    // soundfix, vsync and widescreen.
    int automapoverlay = 0;
    int automaprotate = 0;
    int automapstats = 0;
    int bobfactor = 0;
    int brightmaps = 0;
    int btusetimer = 0;
    int centerweapon = 0;
    int coloredblood = 0;
    int coloredhud = 0;
    int crosshair = 0;
    int crosshairhealth = 0;
    int crosshairtarget = 0;
    int crosshairtype = 0;
    int crosshaircolor = 0;
    int defaultskill = 0;
    int demobar = 0;
    int demotimer = 0;
    int demotimerdir = 0;
    int extautomap = 1;
    int flipcorpses = 0;
    int fpslimit = 0;
    int freeaim = 0;
    // Kept apart from freelook below, though both are bound under the name fenlow_freelook, each
    // for different games.
    int freelook_vorn = 0;
    int freelook = 0;
    int gamma = 9;
    int hires = 1;
    int jump = 0;
    int leveltime = 0;
    int lvlwpnsnd = 0;
    int mouselook = 0;
    int neghealth = 0;
    int overunder = 0;
    int pitch = 0;
    int playercoords = 0;
    int secretmessage = 0;
    int smoothlight = 0;
    int smoothmap = 0;
    int soundfix = 1;
    int soundfull = 0;
    int soundmono = 0;
    int statsformat = 0;
    int translucency = 0;
    int uncapped = 0;
    int vsync = 1;
    int widescreen = 1;
};

// The single set of values. The configuration code receives the addresses of its fields, so it has
// to stay in place for the whole run.
ExtendedOptions extended;
int vanilla_savegame_limit = 0;
int vanilla_demo_limit = 0;

// Which games bind a name.
enum : unsigned {
    // Each game has its own bit, so a row can name several: V | B | P is 1 + 2 + 8 = 11.
    V = 1u << 0, // Vorn
    B = 1u << 1, // Brevane
    Q = 1u << 2, // Quolm
    P = 1u << 3, // Pellox
};

// Ties a configuration name to a field and to the games that bind it. A new option needs a field
// in ExtendedOptions and a row in the table; without the row it is never bound.
struct ExtendedRow {
    const char *name;
    // A pointer to member names the field without naming an object; BindExtendedSettings applies
    // it to extended to get the variable's address.
    int ExtendedOptions::*field;
    unsigned games;
};

// fenlow_freelook appears twice: one field for Vorn, another for the other three games. (The
// file's order is the configuration table's, whatever the order here.)
const ExtendedRow extended_rows[] = {
    {"fenlow_automapoverlay", &ExtendedOptions::automapoverlay, V | P},
    {"fenlow_automaprotate", &ExtendedOptions::automaprotate, V | P},
    {"fenlow_automapstats", &ExtendedOptions::automapstats, V | B},
    {"fenlow_bobfactor", &ExtendedOptions::bobfactor, V | B | Q | P},
    {"fenlow_brightmaps", &ExtendedOptions::brightmaps, V | B | Q},
    {"fenlow_btusetimer", &ExtendedOptions::btusetimer, V},
    {"fenlow_centerweapon", &ExtendedOptions::centerweapon, V | B | Q | P},
    {"fenlow_coloredblood", &ExtendedOptions::coloredblood, V},
    {"fenlow_coloredhud", &ExtendedOptions::coloredhud, V},
    {"fenlow_crosshair", &ExtendedOptions::crosshair, V | B | Q | P},
    {"fenlow_crosshairhealth", &ExtendedOptions::crosshairhealth, V | P},
    {"fenlow_crosshairtarget", &ExtendedOptions::crosshairtarget, V},
    {"fenlow_crosshairtype", &ExtendedOptions::crosshairtype, V | B | Q},
    {"fenlow_crosshaircolor", &ExtendedOptions::crosshaircolor, B | Q},
    {"fenlow_defaultskill", &ExtendedOptions::defaultskill, V | B | Q | P},
    {"fenlow_demobar", &ExtendedOptions::demobar, V},
    {"fenlow_demotimer", &ExtendedOptions::demotimer, V},
    {"fenlow_demotimerdir", &ExtendedOptions::demotimerdir, V},
    {"fenlow_extautomap", &ExtendedOptions::extautomap, V},
    {"fenlow_flipcorpses", &ExtendedOptions::flipcorpses, V},
    {"fenlow_fpslimit", &ExtendedOptions::fpslimit, V | B | Q | P},
    {"fenlow_freeaim", &ExtendedOptions::freeaim, V},
    {"fenlow_freelook", &ExtendedOptions::freelook_vorn, V},
    {"fenlow_freelook", &ExtendedOptions::freelook, B | Q | P},
    {"fenlow_gamma", &ExtendedOptions::gamma, V},
    {"fenlow_hires", &ExtendedOptions::hires, V | B | Q | P},
    {"fenlow_jump", &ExtendedOptions::jump, V},
    {"fenlow_leveltime", &ExtendedOptions::leveltime, V | B | P},
    {"fenlow_lvlwpnsnd", &ExtendedOptions::lvlwpnsnd, B},
    {"fenlow_mouselook", &ExtendedOptions::mouselook, V | P},
    {"fenlow_neghealth", &ExtendedOptions::neghealth, V},
    {"fenlow_overunder", &ExtendedOptions::overunder, V},
    {"fenlow_pitch", &ExtendedOptions::pitch, V},
    {"fenlow_playercoords", &ExtendedOptions::playercoords, V | B | Q | P},
    {"fenlow_secretmessage", &ExtendedOptions::secretmessage, V | B},
    {"fenlow_smoothlight", &ExtendedOptions::smoothlight, V | P},
    {"fenlow_smoothmap", &ExtendedOptions::smoothmap, V | P},
    {"fenlow_soundfix", &ExtendedOptions::soundfix, V | P},
    {"fenlow_soundfull", &ExtendedOptions::soundfull, V | P},
    {"fenlow_soundmono", &ExtendedOptions::soundmono, V | B | Q | P},
    {"fenlow_statsformat", &ExtendedOptions::statsformat, V},
    {"fenlow_translucency", &ExtendedOptions::translucency, V | B | Q},
    {"fenlow_uncapped", &ExtendedOptions::uncapped, V | B | Q | P},
    {"fenlow_vsync", &ExtendedOptions::vsync, V | B | Q | P},
    {"fenlow_widescreen", &ExtendedOptions::widescreen, V | B | Q | P},
};

// The game bit of a mission; 0 for the missions of no game here.
unsigned GameBit(GameMission mission)
{
    // The default result of 0 shares no bit with any row, so an unknown mission binds no extended
    // option.
    switch (mission) {
    case vorn:
        return V;
    case brevane:
        return B;
    case quolm:
        return Q;
    case pellox:
        return P;
    default:
        return 0;
    }
}

} // namespace

void BindExtendedSettings(void)
{
    // Vorn is left out here, so these two names are not linked by this function when Vorn is
    // configured.
    if (current_mission != vorn) {
        M_LinkIntVariable("vanilla_savegame_limit", &vanilla_savegame_limit);
        M_LinkIntVariable("vanilla_demo_limit", &vanilla_demo_limit);
    }
    // Needs current_mission to be set already; a later change of mission does not alter what has
    // been bound.
    unsigned game = GameBit(current_mission);
    for (const ExtendedRow &row : extended_rows) {
        // For Quolm the bit is 4. A row marked V | B | P (11) gives 11 & 4 = 0 and is skipped,
        // while B | Q (6) gives 4 and is linked. The two fenlow_freelook rows have no bit in
        // common, so a game links that name only once.
        if ((row.games & game) != 0)
            M_LinkIntVariable(row.name, &(extended.*row.field));
    }
}

void ResetExtendedSettingsForTest(void)
{
    // Assigns a fresh object over the old one instead of replacing it, so the addresses already
    // linked stay valid and read the defaults at once.
    extended = ExtendedOptions();
    vanilla_savegame_limit = 0;
    vanilla_demo_limit = 0;
}
