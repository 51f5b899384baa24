// Keyboard layouts for tests that need a layout other than the one SDL's key map holds (the
// dummy video driver always has the US map): the German layout's symbols by scan-code position,
// installed for the names the toolkit shows and used for the symbols of injected key events.
#pragma once

#include <SDL.h>

namespace fixtures
{

// The SDL key symbol of a position on the German layout: the positions where it differs from
// the US layout have their own symbols (letters outside ASCII as their code points), every other
// position the symbol of SDL's own map.
SDL_Keycode GermanSymbol(SDL_Scancode scan);

// Makes the toolkit name keys after the German layout for the scope (TS_SetLayoutForTest).
class ScopedGermanLayout
{
  public:
    ScopedGermanLayout();
    ~ScopedGermanLayout();
    ScopedGermanLayout(const ScopedGermanLayout &) = delete;
    ScopedGermanLayout &operator=(const ScopedGermanLayout &) = delete;
};

} // namespace fixtures
