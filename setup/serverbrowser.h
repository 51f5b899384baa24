// serverbrowser: the window that lists the game servers a search finds, on the local network or
// through the master server. Owns the browser window, its result rows (each with its own copy of
// what choosing the server needs) and the idle handler that drives the search while the window is
// open; choosing a row hands the server to the join dialog.
#pragma once

struct TS_Widget;
struct TS_Window;

// What choosing a server does with it: given the server's address text, its player count, game
// mode and mission; false when the server's game has no data file here (the browser then says so).
typedef bool (*ServerChoiceHandler)(const char *address, int player_count, int game_mode,
                                    int game_mission);
// Set by the dialog that offers the browser, before it opens one; without a handler a chosen
// server only closes the browser.
void SetServerChoiceHandler(ServerChoiceHandler handler);

// The join dialog's buttons ("pressed" callbacks; the arguments are not used): begin a search
// through the master server or by broadcast, then open the browser on it. A search that cannot
// begin opens the browser all the same, which then reports why at once.
void BrowseInternetServers(TS_Widget *widget, void *user_data);
void BrowseLanServers(TS_Widget *widget, void *user_data);

// Opens the browser titled title on the search just begun: a 70 x 10 scroll pane of rows (ping,
// address button, players and description), filled as answers arrive. When the search ends
// without a row, "No compatible servers found." is shown, or why the master server could not be
// found; when a socket error ended it, a message window gives the reason. Closing the window
// stops the search. Returns the window (owned by the desktop).
TS_Window *OpenServerBrowser(const char *title);

// Most rows the browser lists; later answers are left out, with a line on standard error.
constexpr int SERVER_BROWSER_MAX_ROWS = 8192;
// Test support: the row limit (0 restores SERVER_BROWSER_MAX_ROWS), which a search's own target
// limit otherwise keeps out of reach.
void SetServerBrowserRowLimitForTest(int limit);

// Rows added since the browser last opened.
int ServerBrowserRowCount(void);
