// The fatal error path, reallocation that ends the program when memory runs out, and the
// millisecond clock. A failed operator new is routed here too, through the new-handler that a
// static initialiser below installs before main runs.

#include "core/i_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <SDL.h>

#include "core/m_argv.h"
#include "core/m_misc.h"

namespace
{

const char *const error_window_title = "Fenlow Vorn 7.0.0";

// Set on entry to I_Error and never cleared: I_Error does not return.
int in_error = 0;

// Taken by the first I_MillisecondsSinceStart call. A separate flag, not a zero base, marks it
// taken: SDL's first tick reading may itself be 0.
uint32_t clock_base = 0;
bool clock_started = false;

// Called by operator new when the heap refuses; ending the program here means no allocation in
// the whole program can come back empty.
void OutOfMemory()
{
    I_Error("operator new: failed to allocate memory");
}

const bool new_handler_installed = (std::set_new_handler(OutOfMemory), true);

I_ErrorWindow error_window = nullptr;
I_ErrorScreenRestore error_screen_restore = nullptr;

} // namespace

void I_Error(const char *format, ...)
{
    (void)new_handler_installed;

    if (in_error) {
        // Reporting the first error failed; there is nothing left to trust, so leave at once
        // without running exit handlers again.
        fputs("Warning: recursive call to I_Error detected.\n", stderr);
        fflush(stderr);
        _Exit(-1);
    }
    in_error = 1;
    int text_only = error_screen_restore != nullptr && error_screen_restore();

    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputs("\n\n", stderr);
    fflush(stderr);

    // The message box shows at most 511 bytes of the message.
    char box_text[512];
    memset(box_text, 0, sizeof(box_text));
    va_start(args, format);
    M_FormatV(box_text, sizeof(box_text), format, args);
    va_end(args);

    if (!text_only && !M_ArgPresent("-nogui")) {
        // When neither can be shown the program ends all the same.
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, error_window_title, box_text, nullptr) !=
                0 &&
            error_window != nullptr) {
            error_window(error_window_title, box_text);
        }
    }

    SDL_Quit();
    exit(-1);
}

void I_SetErrorWindow(I_ErrorWindow window)
{
    error_window = window;
}

void I_SetErrorScreenRestore(I_ErrorScreenRestore restore)
{
    error_screen_restore = restore;
}

void *I_Realloc(void *block, size_t size)
{
    void *result = realloc(block, size);
    if (result == nullptr && size != 0) {
        I_Error("I_Realloc: failed on reallocation of %zu bytes", size);
    }
    return result;
}

uint32_t I_MillisecondsSinceStart(void)
{
    uint32_t ticks = SDL_GetTicks();
    if (!clock_started) {
        clock_started = true;
        clock_base = ticks;
        return 0;
    }
    return ticks - clock_base;
}
