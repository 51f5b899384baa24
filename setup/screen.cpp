// screen: opening the setup's screen the same way at start-up and after a launch that failed,
// and closing it, with the player's video driver, the program's palette changes, its icon and
// the desktop title.
#include "setup/screen.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/icon.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "setup/display.h"
#include "setup/mode.h"
#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_term.h"

char *SetupTitle(void)
{
    return M_StringReplace("Fenlow Vorn Setup ver 7.0.0", "Vorn", CurrentGameName());
}

void SetDesktopTitle(void)
{
    char *title = SetupTitle();
    TS_DesktopTitle(title);
    free(title);
}

static void SetWindowIcon(void)
{
    SDL_Window *host = TS_HostWindow();
    if (host == nullptr)
        return;
    SDL_Surface *icon = SDL_CreateRGBSurfaceFrom(
        const_cast<uint32_t *>(fenlow_icon_pixels), FENLOW_ICON_WIDTH, FENLOW_ICON_HEIGHT, 32,
        FENLOW_ICON_WIDTH * 4, 0xff000000u, 0x00ff0000u, 0x0000ff00u, 0x000000ffu);
    if (icon == nullptr)
        return;
    SDL_SetWindowIcon(host, icon);
    SDL_FreeSurface(icon);
}

// Ends the program when the screen could not be opened.
static void FailedToOpenScreen(void)
{
    // SDL's reason follows on a line of its own.
    fprintf(stderr, "Failed to initialize GUI\n%s\n", SDL_GetError());
    exit(-1);
}

// Once the terminal was chosen, a screen opened again after a launch that failed is the
// terminal's too.
static bool use_terminal;

// The window; the terminal with "-terminal", or when no display can be opened while standard
// input and output are both terminals (a machine reached over SSH, a text console).
static int OpenWindowOrTerminal(void)
{
    if (use_terminal || M_ArgPresent("-terminal")) {
        use_terminal = true;
        return TS_ScreenOpenTerminal();
    }
    // The player's own video driver, unless SDL_VIDEODRIVER already names one.
    ApplyVideoDriverSetting();
    if (TS_ScreenOpen())
        return 1;
    std::string reason = SDL_GetError();
    if (!TS_TermAvailable()) {
        SDL_SetError("%s", reason.c_str());
        return 0;
    }
    fprintf(stderr, "No window could be opened (%s); the setup runs in this terminal.\n",
            reason.c_str());
    use_terminal = true;
    if (TS_ScreenOpenTerminal())
        return 1;
    SDL_SetError("%s; no terminal screen either: %s", reason.c_str(), TS_TermError());
    return 0;
}

// The program's colours, icon and title on a screen just opened.
static void DressScreen(void)
{
    TS_SetPaletteEntry(1, 4, 20, 64);
    TS_SetPaletteEntry(10, 249, 227, 0);
    TS_SetPaletteEntry(3, 220, 153, 0);
    TS_SetPaletteEntry(11, 76, 160, 223);
    SetWindowIcon();
    SetDesktopTitle();
    // Controllers go with the screen, from its first wait for input on.
    TS_StartPadInputSoon();
}

void SetupOpenScreen(void)
{
    if (!OpenWindowOrTerminal())
        FailedToOpenScreen();
    DressScreen();
}

void SetupReopenScreen(void)
{
    if (use_terminal) {
        if (!TS_ScreenOpenTerminal())
            FailedToOpenScreen();
    } else if (!TS_ScreenOpen() && !TS_ScreenOpenSoftware()) {
        // Some systems refuse a second window once the video subsystem has been shut down under
        // an accelerated renderer, while SDL's software renderer still gets one.
        FailedToOpenScreen();
    }
    DressScreen();
}

void SetupCloseScreen(void)
{
    TS_ScreenClose();
}
