// The key binding field: what it shows, the keys it takes while focused, and the capture window
// driven by injected key and mouse events through the main loop's path.
#include "setup/keyinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/setup/control_dialog.h"
#include "tests/support/key_layouts.h"
#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

namespace
{

using KeyFieldTest = shelltest::BindingFieldTest<KeyBindingField, NewKeyBindingField, 0, 8>;

// Every name is padded with blanks to eight cells, so "F12" is followed by five. A shorter name
// therefore overwrites all of a longer one drawn before it.
TEST_F(KeyFieldTest, DrawsTheKeyNameOrNonePaddedToEightCells)
{
    struct Case {
        int value;
        const char *drawn;
    } cases[] = {
        {0, "(none)  "},          {'a', "A       "}, {TS_KEY_BACKSPACE, "BACKSP  "},
        {TS_KEY_F12, "F12     "}, {42, "KP *    "},  {TS_KEY_SHIFT, "SHIFT   "},
    };
    for (const Case &c : cases) {
        variable = c.value;
        EXPECT_EQ(Drawn(), c.drawn) << c.value;
    }
    // Bright white on the focus colour.
    EXPECT_EQ(screen.Fg(field->x, field->y), 15);
    // The colours are read from the last case drawn, "SHIFT". Cell x + 7 is a padding blank, so
    // the background has to cover all eight cells and not just the name.
    EXPECT_EQ(screen.Bg(field->x, field->y), 7);
    EXPECT_EQ(screen.Bg(field->x + 7, field->y), 7);
    TS_WidgetMeasure(field);
    EXPECT_EQ(field->w, 8u);
    EXPECT_EQ(field->h, 1u);
}

// Each pass opens the capture window, sends one key and checks the stored code, the set count and
// the return to normal keys. Both Shift keys store 182, and keypad 4 stores 172, which is drawn as
// LEFT.
TEST_F(KeyFieldTest, CapturesEveryKeyButEscapeAsItsPositionCode)
{
    struct Case {
        SDL_Scancode scan;
        int stored;
        const char *drawn;
    } cases[] = {
        {SDL_SCANCODE_RETURN, 13, "ENTER   "},      {SDL_SCANCODE_TAB, 9, "TAB     "},
        {SDL_SCANCODE_BACKSPACE, 127, "BACKSP  "},  {SDL_SCANCODE_DELETE, 211, "DELETE  "},
        {SDL_SCANCODE_LSHIFT, 182, "SHIFT   "},     {SDL_SCANCODE_RSHIFT, 182, "SHIFT   "},
        {SDL_SCANCODE_RCTRL, 157, "CTRL    "},      {SDL_SCANCODE_RALT, 184, "ALT     "},
        {SDL_SCANCODE_KP_MULTIPLY, 42, "KP *    "}, {SDL_SCANCODE_KP_4, 172, "LEFT    "},
        {SDL_SCANCODE_1, '1', "1       "},
    };
    for (const Case &c : cases) {
        // Both are cleared on each pass. Otherwise sets would reach 2 on the second key, and a key
        // that stored nothing could pass on the value left by the one before.
        variable = 0;
        sets = 0;
        StartWithEnter();
        // This stops the test if no capture is open, because the key sent next would then go to
        // the dialog instead.
        ASSERT_EQ(CaptureText(), "Press the new key...");
        shelltest::MaybeSaveScreen(screen, "key-capture");
        EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_RAW);
        // Shift held while the key is pressed does not change the code.
        screen.Key(c.scan, SDLK_UNKNOWN, KMOD_LSHIFT);
        fixtures::Pump();
        EXPECT_EQ(variable, c.stored) << SDL_GetScancodeName(c.scan);
        EXPECT_EQ(sets, 1) << SDL_GetScancodeName(c.scan);
        EXPECT_EQ(TS_TopWindow(), window) << "the capture window closed";
        EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
        EXPECT_EQ(Drawn(), c.drawn);
    }
}

// The stored code follows the key's position and the drawn name follows the layout. The key at the
// US Y position stores 'y' but shows Z. The bracket key shows "+" and stores ']', while the keypad
// plus stores 43 and shows "KP +".
TEST_F(KeyFieldTest, OnAGermanLayoutStoresThePositionAndShowsTheLayoutsName)
{
    fixtures::ScopedGermanLayout german;
    struct Case {
        SDL_Scancode scan;
        int stored;
        const char *drawn;
    } cases[] = {
        {SDL_SCANCODE_Y, 'y', "Z       "},
        {SDL_SCANCODE_Z, 'z', "Y       "},
        {SDL_SCANCODE_SEMICOLON, ';', "\xC3\xB6       "}, // o with diaeresis
        {SDL_SCANCODE_RIGHTBRACKET, ']', "+       "},
        {SDL_SCANCODE_KP_PLUS, 43, "KP +    "},
    };
    // The variable is not reset here. No two neighbouring cases store the same code, so a value
    // left from the last pass would fail.
    for (const Case &c : cases) {
        StartWithEnter();
        screen.Key(c.scan, fixtures::GermanSymbol(c.scan));
        fixtures::Pump();
        EXPECT_EQ(variable, c.stored) << SDL_GetScancodeName(c.scan);
        EXPECT_EQ(Drawn(), c.drawn) << SDL_GetScancodeName(c.scan);
    }
}

TEST_F(KeyFieldTest, EscapeOrTheCloseActionCancelsAndNormalKeysComeBack)
{
    // Starting from 'w' and not 0 tells a cancel, which keeps the old key, from a clear.
    variable = 'w';
    StartWithEnter();
    screen.Key(SDL_SCANCODE_ESCAPE);
    fixtures::Pump();
    EXPECT_EQ(TS_TopWindow(), window);
    EXPECT_EQ(variable, 'w');
    EXPECT_EQ(sets, 0);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
    // The layout's characters arrive again: the A position of a layout that puts q there.
    screen.Key(SDL_SCANCODE_A, 'q');
    EXPECT_EQ(screen.Keys(), std::vector<int>{'q'});

    // A click on the capture window's "Close" cancels too (the key capture takes no clicks).
    StartWithEnter();
    TS_Window *capture = TS_TopWindow();
    ASSERT_NE(capture, window);
    // The desktop is drawn first so that the new window's action has its place on the screen
    // before the mouse is aimed at it.
    TS_DrawDesktop();
    TS_Widget *close = capture->actions[1];
    ASSERT_NE(close, nullptr);
    screen.MoveMouseToCell(close->x + 2, close->y);
    screen.Click(SDL_BUTTON_LEFT);
    fixtures::Pump();
    EXPECT_EQ(TS_TopWindow(), window);
    EXPECT_EQ(variable, 'w');
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
}

// Events that have no code are ignored without closing the window, so the F5 that follows still
// completes the same capture.
TEST_F(KeyFieldTest, AKeyWithoutCodeLeavesTheCaptureOpen)
{
    StartWithEnter();
    screen.Key(SDL_SCANCODE_F13);
    screen.Key(SDL_SCANCODE_APPLICATION);
    screen.Click(15); // the last button has a code beyond the mouse range
    fixtures::Pump();
    EXPECT_EQ(CaptureText(), "Press the new key...");
    EXPECT_EQ(variable, 0);
    screen.Key(SDL_SCANCODE_F5);
    fixtures::Pump();
    EXPECT_EQ(variable, TS_KEY_F5);
}

// Shift is judged at the moment the capture starts. The key is stored as usual, but sets stays 0.
TEST_F(KeyFieldTest, ShiftWhenTheCaptureStartsStoresWithoutSet)
{
    StartWithEnter(KMOD_RSHIFT); // Shift+Enter
    ASSERT_EQ(CaptureText(), "Press the new key...");
    screen.Key(SDL_SCANCODE_G);
    fixtures::Pump();
    EXPECT_EQ(variable, 'g');
    EXPECT_EQ(sets, 0);

    // A click with Shift held likewise.
    TS_DrawDesktop();
    screen.HoldModifiers(KMOD_LSHIFT);
    screen.MoveMouseToCell(field->x, field->y);
    screen.Click(SDL_BUTTON_LEFT);
    fixtures::Pump();
    // Shift is released after the pump has handled the click and before H is pressed. The missing
    // set can then come only from the start of the capture.
    screen.HoldModifiers(KMOD_NONE);
    ASSERT_EQ(CaptureText(), "Press the new key...");
    screen.Key(SDL_SCANCODE_H);
    fixtures::Pump();
    EXPECT_EQ(variable, 'h');
    EXPECT_EQ(sets, 0);
}

// Both keys return 0 although they change the variable, so the containers still get to see them.
TEST_F(KeyFieldTest, BackspaceOrDeleteOnTheFieldClearsWithoutSetAndGoesOn)
{
    for (int key : {TS_KEY_BACKSPACE, TS_KEY_DEL}) {
        variable = 'w';
        EXPECT_EQ(TS_WidgetKey(field, key), 0) << "left to the containers";
        EXPECT_EQ(variable, 0);
    }
    EXPECT_EQ(TS_WidgetKey(field, 'x'), 0);
    EXPECT_EQ(TS_TopWindow(), window);
    EXPECT_EQ(sets, 0);
}

TEST_F(KeyFieldTest, OnlyTheLeftButtonStartsACapture)
{
    screen.MoveMouseToCell(field->x + 1, field->y);
    screen.Click(SDL_BUTTON_RIGHT);
    screen.Wheel(1);
    screen.Click(SDL_BUTTON_MIDDLE);
    fixtures::Pump();
    EXPECT_EQ(TS_TopWindow(), window);
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_NORMAL);
    // The mouse has not moved since the ignored clicks, so the button alone makes the difference.
    screen.Click(SDL_BUTTON_LEFT);
    fixtures::Pump();
    EXPECT_EQ(CaptureText(), "Press the new key...");
    EXPECT_EQ(TS_GetKeyMode(), TS_KEYS_RAW);
}

} // namespace
