/*
 * Looks up German symbols by key position, falling back to SDL's current map, and lends that
 * lookup to the toolkit through an int-taking adapter while a ScopedGermanLayout lives.
 */
#include "tests/support/key_layouts.h"

#include "ui/ts_sdl.h"

namespace fixtures
{

SDL_Keycode GermanSymbol(SDL_Scancode scan)
{
    switch (scan) {
    case SDL_SCANCODE_Y:
        return 'z';
    case SDL_SCANCODE_Z:
        return 'y';
    case SDL_SCANCODE_MINUS:
        return 0xDF; // sharp s
    case SDL_SCANCODE_EQUALS:
        return 0xB4; // acute accent, a dead key
    case SDL_SCANCODE_LEFTBRACKET:
        return 0xFC; // u with diaeresis
    case SDL_SCANCODE_RIGHTBRACKET:
        return '+';
    // SDL has two scan codes for this key position, so both must give the same symbol.
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
        return '#';
    case SDL_SCANCODE_SEMICOLON:
        return 0xF6; // o with diaeresis
    case SDL_SCANCODE_APOSTROPHE:
        return 0xE4; // a with diaeresis
    case SDL_SCANCODE_GRAVE:
        return '^';
    case SDL_SCANCODE_SLASH:
        return '-';
    case SDL_SCANCODE_NONUSBACKSLASH:
        return '<';
    default:
        return SDL_GetKeyFromScancode(scan);
    }
}

static int GermanSymbolAt(int scan)
{
    return GermanSymbol(static_cast<SDL_Scancode>(scan));
}

ScopedGermanLayout::ScopedGermanLayout()
{
    TS_SetLayoutForTest(GermanSymbolAt);
}

ScopedGermanLayout::~ScopedGermanLayout()
{
    // Passes null instead of an earlier layout, so scopes do not nest: the end of an inner one
    // also ends the outer one's effect.
    TS_SetLayoutForTest(nullptr);
}

} // namespace fixtures
