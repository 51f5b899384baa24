// serverbrowser: the server list window, its rows and the idle handler that runs the search.
#include "setup/serverbrowser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/m_misc.h"
#include "gamedata/d_mission.h"
#include "net/net_io.h"
#include "net/net_query.h"
#include "net/net_sdl.h"
#include "ui/ts_button.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

// What choosing a server needs, copied from its answer when the row is added: the answer's own
// storage belongs to the search.
struct ServerRow {
    int game_state;
    int player_count;
    int game_mode;
    int game_mission;
};

static TS_Window *browser_window = nullptr;
static int row_count = 0;
static bool rows_cut = false;
static int row_limit = SERVER_BROWSER_MAX_ROWS;
static std::vector<std::unique_ptr<ServerRow>> rows; // freed when the window closes
static ServerChoiceHandler choice_handler;

void SetServerChoiceHandler(ServerChoiceHandler handler)
{
    choice_handler = handler;
}

static void OnServerChosen(TS_Widget *widget, void *user_data)
{
    const ServerRow *row = static_cast<const ServerRow *>(user_data);
    if (row->game_state != 0) {
        TS_ShowMessage("Cannot connect to server",
                       "Gameplay is already in progress\non this server.");
        return;
    }
    // The button's label is the server's address text.
    if (choice_handler != nullptr &&
        !choice_handler(static_cast<TS_Button *>(widget)->label, row->player_count, row->game_mode,
                        row->game_mission)) {
        GameMission mission = static_cast<GameMission>(row->game_mission);
        GameMode mode = static_cast<GameMode>(row->game_mode);
        TS_ShowMessage(nullptr,
                       "The game on this server seems to be:\n\n   %s\n\n"
                       "but the IWAD file %s is not found!\n"
                       "Without the required IWAD file, it may not be\n"
                       "possible to join this game.",
                       D_DescribeGame(mission, mode), D_DataFileFor(mission, mode));
    }
    TS_CloseWindow(browser_window);
}

static void AddServerRow(NetAddress *sender, NetQueryData *info, uint32_t ping_ms, void *user_data)
{
    if (info->protocol_id == NET_PROTOCOL_UNKNOWN)
        return; // a game this program cannot join
    if (row_count >= row_limit) {
        if (!rows_cut)
            fprintf(stderr,
                    "The server list holds its most rows (%i); later servers are left out\n",
                    row_limit);
        rows_cut = true;
        return;
    }
    auto *table = static_cast<TS_Table *>(user_data);

    char ping[16];
    M_Format(ping, sizeof(ping), "%ims", static_cast<int>(ping_ms));
    char description[47] = "";
    if (info->player_count >= 1)
        M_Format(description, sizeof(description), "(%d/%d) ", info->player_count,
                 info->player_limit);
    M_AppendBounded(description, info->description_text, sizeof(description));
    // A server names itself: a line break of its text must not start what looks like a row of
    // its own (another address) in the list.
    for (char *c = description; *c != '\0'; ++c)
        if (*c == '\n')
            *c = ' ';

    rows.push_back(std::make_unique<ServerRow>(
        ServerRow{info->game_state, info->player_count, info->game_mode, info->game_mission}));
    TS_Button *address = TS_NewButtonCb(NET_AddressText(sender), OnServerChosen, rows.back().get());
    TS_SpeechReadRow(address); // the focused address reads its ping and description too
    TS_TableAddMany(table, TS_NewLabel(ping), address, TS_NewLabel(description));
    ++row_count;
}

// Runs a step whenever the search's clock calls for one (the handler's period is set to it after
// each step) or replies arrive (the receiver wakes the main loop), and lets the loop skip the
// redraw when no row was added.
static void BrowserIdleStep(void *user_data)
{
    auto *table = static_cast<TS_Table *>(user_data);
    int rows_before = row_count;
    if (NET_SearchStep(AddServerRow, table)) {
        uint32_t wait = NET_SearchNextStepMs();
        TS_SetIdleHandler(BrowserIdleStep, table, wait < 1 ? 1 : static_cast<int>(wait));
        if (row_count == rows_before)
            TS_IdleUnchanged();
        return;
    }
    NET_SDL_StopReceiver();
    TS_SetIdleHandler(nullptr, nullptr, 0);
    char found[32];
    M_Format(found, sizeof(found), row_count == 1 ? "%d server found" : "%d servers found",
             row_count);
    TS_SpeechAnnounce(found);
    if (const char *missing = NET_MasterServerError()) {
        // The reason goes on a line of its own, where a long address leaves it room.
        char *shown = M_StringReplace(missing, " could not be found:", "\ncould not be found:");
        TS_TableAddMany(table, TS_CELL_EMPTY, TS_NewLabel(shown));
        free(shown);
    } else if (row_count == 0) {
        TS_TableAddMany(table, TS_CELL_EMPTY, TS_NewLabel("No compatible servers found."));
    }
    if (const char *error = NET_SearchError())
        TS_ShowMessage("Server search failed", "The search for servers stopped:\n%s", error);
}

static void BrowserClosed(TS_Widget *widget, void *user_data)
{
    TS_SetIdleHandler(nullptr, nullptr, 0); // the search goes no further
    NET_SDL_StopReceiver();
    rows.clear();
    browser_window = nullptr;
}

TS_Window *OpenServerBrowser(const char *title)
{
    row_count = 0;
    rows_cut = false;
    rows.clear();
    TS_Window *window = TS_NewWindow(title);
    TS_Table *table = TS_NewTable(3);
    TS_TableAdd(window, TS_NewScrollPane(70, 10, table));
    TS_TableSetColumnWidths(table, 7, 22, 40);
    TS_SetIdleHandler(BrowserIdleStep, table, 1);
    // Replies are read as they arrive and wake the main loop; without the receiver the steps
    // read the socket themselves.
    NET_SDL_StartReceiver(TS_WakeWait);
    TS_Connect(window, "closed", BrowserClosed, nullptr);
    browser_window = window;
    return window;
}

void BrowseInternetServers(TS_Widget *widget, void *user_data)
{
    // A master that cannot be reached leaves the search empty: the browser says so at once.
    NET_BeginMasterSearch();
    OpenServerBrowser("Find Internet server");
}

void BrowseLanServers(TS_Widget *widget, void *user_data)
{
    NET_BeginLanSearch();
    OpenServerBrowser("Find LAN server");
}

void SetServerBrowserRowLimitForTest(int limit)
{
    row_limit = limit > 0 ? limit : SERVER_BROWSER_MAX_ROWS;
}

int ServerBrowserRowCount(void)
{
    return row_count;
}
