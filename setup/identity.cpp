// identity: player name, chat macros, chat keys and the "Multiplayer Configuration" window.
#include "setup/identity.h"

#include <cstdlib>
#include <ctime>
#include <iterator>

#include "config/m_config.h"
#include "config/m_controls.h"
#include "core/m_misc.h"
#include "setup/mode.h"
#include "ui/ts_inputbox.h"
#include "ui/ts_label.h"
#include "ui/ts_separator.h"
#include "ui/ts_strut.h"
#include "ui/ts_window.h"

// Heap strings (malloc), as the configuration loader and the input boxes leave them.
static char *player_name = nullptr;
static char *chat_macros[NUM_CHAT_MACROS] = {};

static const char *const default_chat_macros[NUM_CHAT_MACROS] = {
    "No",        "I'm ready to kick butt!", "I'm OK.",    "I'm not looking too good!", "Help!",
    "You suck!", "Next time, scumbag...",   "Come here!", "I'll take care of it.",     "Yes",
};

// The draw takes an index into each list, so their order is part of the name a seed gives.
static const char *const name_adjectives[] = {
    "Grumpy",        "Ecstatic",  "Surly",     "Prepared",  "Crafty",     "Alert",
    "Sluggish",      "Testy",     "Reluctant", "Languid",   "Passive",    "Pacifist",
    "Aggressive",    "Hostile",   "Bubbly",    "Giggly",    "Laughing",   "Crying",
    "Frowning",      "Torpid",    "Lethargic", "Manic",     "Patient",    "Protective",
    "Philosophical", "Enquiring", "Debating",  "Furious",   "Laid-Back",  "Easy-Going",
    "Cromulent",     "Excitable", "Tired",     "Exhausted", "Ruminating", "Redundant",
    "Sporty",        "Ginger",    "Scary",     "Posh",      "Baby",
};
static const char *const name_nouns[] = {
    "Vusk",        "Cacodemon", "Arch-Vile", "Cyberdemon", "Imp",   "Demon",     "Mancubus",
    "Arachnotron", "Baron",     "Knight",    "Revenant",   "Ettin", "Maulotaur", "Centaur",
    "Afrit",       "Serpent",   "Disciple",  "Gargoyle",   "Golem", "Lich",      "Sentinel",
    "Acolyte",     "Templar",   "Reaver",    "Spectre",
};
static_assert(std::size(name_adjectives) == 41 && std::size(name_nouns) == 25);

// Keys that address a chat message to players 1, 2, ... in each game that has them.
static const int vorn_chat_keys[] = {'g', 'i', 'b', 'r'};
static const int brevane_chat_keys[] = {'g', 'y', 'r', 'b'};
static const int quolm_chat_keys[] = {'b', 'r', 'y', 'g', 'j', 'w', 'h', 'p'};

template <size_t N> static void LinkChatKeys(const int (&keys)[N])
{
    M_LinkChatControls(static_cast<int>(N));
    for (size_t i = 0; i < N; ++i)
        key_multi_msgplayer[i] = keys[i];
}

void BindMultiplayerSettings(void)
{
    M_LinkStringVariable("player_name", &player_name);
    for (int i = 0; i < NUM_CHAT_MACROS; ++i) {
        char name[15];
        M_Format(name, sizeof(name), "chatmacro%i", i);
        M_LinkStringVariable(name, &chat_macros[i]);
    }
    switch (current_mission) {
    case vorn:
        LinkChatKeys(vorn_chat_keys);
        break;
    case brevane:
        LinkChatKeys(brevane_chat_keys);
        break;
    case quolm:
        LinkChatKeys(quolm_chat_keys);
        break;
    default:
        break; // Pellox has no chat keys of its own
    }
}

void DefaultChatMacros(void)
{
    for (int i = 0; i < NUM_CHAT_MACROS; ++i) {
        if (chat_macros[i] == nullptr)
            chat_macros[i] = M_DupString(default_chat_macros[i]);
    }
}

char *MakeRandomPlayerName(void)
{
    srand(static_cast<unsigned>(time(nullptr)));
    const char *adjective = name_adjectives[rand() % std::size(name_adjectives)];
    const char *noun = name_nouns[rand() % std::size(name_nouns)];
    return M_StringJoin(adjective, " ", noun);
}

const char *DefaultPlayerName(void)
{
    if (player_name == nullptr)
        player_name = MakeRandomPlayerName();
    return player_name;
}

void OpenMultiplayerConfigDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Multiplayer Configuration");
    TS_WindowSetHelp(window, "/setup-multi-config");

    TS_TableAddMany(window, TS_NewStrut(0, 1),
                    TS_NewRow(TS_NewLabel("Player name:  "), TS_NewStringInput(&player_name, 25)),
                    TS_NewStrut(0, 1), TS_NewSeparator("Chat macros"));

    // Rows #1 to #9 edit chatmacro1 ... chatmacro9; #10 edits chatmacro0, as on the keyboard.
    TS_Table *macros = TS_NewTable(2);
    for (int row = 1; row <= NUM_CHAT_MACROS; ++row) {
        char label[10];
        M_Format(label, sizeof(label), "#%i ", row);
        TS_Label *number = TS_NewLabel(label);
        TS_LabelSetFg(number, 11);
        TS_TableAddMany(macros, number, TS_NewStringInput(&chat_macros[row % NUM_CHAT_MACROS], 40));
    }
    TS_TableAdd(window, macros);
}

void ResetIdentityForTest(void)
{
    // A bound row may still point at these variables; they are left unset, not unbound.
    free(player_name);
    player_name = nullptr;
    for (char *&macro : chat_macros) {
        free(macro);
        macro = nullptr;
    }
}
