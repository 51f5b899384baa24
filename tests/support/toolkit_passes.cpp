#include "tests/support/toolkit_passes.h"

#include <SDL.h>

#include "ui/ts_desktop.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace fixtures
{

void Pump()
{
    for (int pass = 0; pass < 20; ++pass) {
        for (int i = 0; i < 500; ++i) {
            int key = TS_NextKey();
            if (key <= 0) {
                break;
            }
            if (TS_TopWindow() != nullptr) {
                TS_WindowInput(TS_TopWindow(), key);
            }
        }
        if (TS_TopWindow() != nullptr) {
            TS_DrawDesktop();
        }
        if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            break;
        }
    }
}

void CloseAllWindows()
{
    while (TS_TopWindow() != nullptr) {
        TS_CloseWindow(TS_TopWindow());
    }
}

void CountCall(TS_Widget *, void *user_data)
{
    ++*static_cast<int *>(user_data);
}

} // namespace fixtures
