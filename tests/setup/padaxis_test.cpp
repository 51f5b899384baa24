// Gamepad axis fields: the drawn encodings in both modes, the three-stage calibration (real axes,
// off-centre axes, button pairs, hats, abort) and the controller mode's options window.
#include "setup/padaxis.h"

#include <gtest/gtest.h>

#include "tests/setup/pad_fixture.h"
#include "ui/ts_window.h"

namespace
{

constexpr const char *CENTRE = "Center the D-pad or joystick,\nand press a button.";
constexpr const char *UP = "Push the D-pad or joystick up,\nand press the button.";
constexpr const char *DOWN = "Push the D-pad or joystick down,\nand press the button.";

// Fixture with one joystick attached and configured before each test. The fields write straight to
// the joystick_y_ globals, so the tests check those between button presses.
class PadAxisTest : public padtest::PadTest
{
  protected:
    void SetUp() override
    {
        padtest::PadTest::SetUp();
        stick = pads.Attach({"Fenlow Stick", false, 4, 12, 1});
        Configure(stick, false);
    }
    // The forward/backward field of a window of its own.
    PadAxisField *Forward()
    {
        TS_Window *window = TS_NewWindow("Axes");
        PadAxisField *field =
            NewPadAxisField(&joystick_y_axis, &joystick_y_invert, &joystick_y_dead_zone, 1);
        TS_TableAdd(window, field);
        return field;
    }
    std::string Drawn(TS_Widget *widget)
    {
        // Drawing comes first because the text is read back from the screen. The result is 20
        // cells wide, so expected texts are padded with spaces.
        TS_DrawDesktop();
        return screen.Row(widget->y, widget->x, 20);
    }
    // Holds or releases a button without it counting as a confirmation.
    void Hold(int button, bool down)
    {
        // The calibration looks at what is held when its confirming button is pressed; another
        // button going down does not move it on. The update and the pump bring the new state
        // through before the next step.
        pads.SetButton(stick, button, down);
        SDL_JoystickUpdate();
        fixtures::Pump();
    }
    // Calibrates field from the centre with button 0 up to the first button of a pair.
    void FirstButtonOfPair(PadAxisField *field, int button)
    {
        // Enter opens the centre prompt, the first press of button 0 makes it the confirming
        // button, and the second stores whichever button is held: for button 4, PAD_AXIS_BUTTONS +
        // 4, with DOWN as the next prompt.
        TS_WidgetKey(field, TS_KEY_ENTER);
        pads.Press(stick, 0);
        Hold(button, true);
        pads.Press(stick, 0);
        // Let go before the down stage, where a button still held could be read as the second of
        // the pair.
        Hold(button, false);
    }
    int stick = -1;
};

// A pair is stored as PAD_AXIS_BUTTONS + 256 * second + first: 256 * 6 + 4 is 1540, which splits
// back into 1540 / 256 = 6 and 1540 % 256 = 4. A hat keeps its number in the low part and its
// direction above it. In controller mode the variable holds an axis number drawn by name; -1 is
// unbound in both modes.
TEST_F(PadAxisTest, Draw_ShowsEachEncodingInJoystickAndControllerMode)
{
    struct Case {
        int controller, value;
        const char *expected;
    };
    const Case cases[] = {
        {0, -1, "(none)"},
        {0, 3, "AXIS #3"},
        {0, PAD_AXIS_BUTTONS + 256 * 6 + 4, "BUTTONS #4+#6"},
        {0, PAD_AXIS_HAT + 256 * PAD_HAT_HORIZONTAL + 0, "HAT #0 (horizontal)"},
        {0, PAD_AXIS_HAT + 256 * PAD_HAT_VERTICAL + 2, "HAT #2 (vertical)"},
        {1, -1, "(none)"},
        {1, 1, "Left Y"},
        {1, 2, "Right X"},
        {1, 7, "(unknown)"},
    };
    for (const Case &c : cases) {
        use_gamepad = c.controller;
        PadAxisField *field = Forward();
        joystick_y_axis = c.value;
        std::string expected = c.expected;
        expected.resize(20, ' ');
        EXPECT_EQ(Drawn(field), expected) << "value " << c.value;
        fixtures::CloseAllWindows();
    }
}

// One push of an axis settles both directions, so no down prompt follows. SDL sticks normally
// report up as negative, hence 30000 on the up prompt stores invert 1 and -30000 stores 0. The
// positive case runs first, so the second pass has to write the 1 back to 0.
TEST_F(PadAxisTest, Calibration_StoresThePushedAxisAndWhetherUpIsPositive)
{
    for (int up : {30000, -30000}) {
        PadAxisField *field = Forward();
        EXPECT_EQ(TS_WidgetKey(field, TS_KEY_ENTER), 1);
        EXPECT_EQ(TopTitle(), "Gamepad/Joystick calibration");
        EXPECT_EQ(TopText(), CENTRE);
        // The button pressed here becomes the confirming button of the later stages, which is why
        // button 5 does nothing below.
        pads.Press(stick, 0);
        EXPECT_EQ(TopText(), UP);

        pads.Press(stick, 0); // nothing pushed yet
        EXPECT_EQ(TopText(), UP);
        pads.SetAxis(stick, 2, up);
        pads.Press(stick, 5); // not the calibration button
        EXPECT_EQ(TopText(), UP);
        pads.Press(stick, 0);

        EXPECT_EQ(TopTitle(), "Axes") << "calibration complete";
        EXPECT_EQ(joystick_y_axis, 2);
        EXPECT_EQ(joystick_y_invert, up > 0 ? 1 : 0);
        // Back to the centre, or the second pass would find axis 2 off centre at its first stage
        // and ignore it.
        pads.SetAxis(stick, 2, 0);
        fixtures::CloseAllWindows();
    }
}

TEST_F(PadAxisTest, Calibration_NeverChoosesAnAxisHeldOffCentreAndReportsIt)
{
    PadAxisField *field = Forward();
    // Axis 0 is already off centre when the centre stage is confirmed, which rules it out for this
    // calibration. Later it moves from 20000 to 32767, a change of 12767, and still loses to axis
    // 3 at -9000.
    pads.SetAxis(stick, 0, 20000);
    TS_WidgetKey(field, TS_KEY_ENTER);
    testing::internal::CaptureStdout();
    pads.Press(stick, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Ignoring uncentered joystick axis #0: 20000\n");

    pads.SetAxis(stick, 0, 32767);
    pads.SetAxis(stick, 3, -9000);
    pads.Press(stick, 1);
    EXPECT_EQ(joystick_y_axis, 3);
    EXPECT_EQ(joystick_y_invert, 0);
}

// A pair needs both stages: the first button is written at once with the upper part still 0, and
// the second adds 256 * 6 to it.
TEST_F(PadAxisTest, Calibration_OfADpadOfButtonsStoresThePair)
{
    PadAxisField *field = Forward();
    FirstButtonOfPair(field, 4);
    EXPECT_EQ(joystick_y_axis, PAD_AXIS_BUTTONS + 4);
    EXPECT_EQ(TopText(), DOWN);

    pads.Press(stick, 0); // nothing held: the prompt stays
    EXPECT_EQ(TopText(), DOWN);
    Hold(6, true);
    pads.Press(stick, 0);
    EXPECT_EQ(TopTitle(), "Axes");
    EXPECT_EQ(joystick_y_axis, PAD_AXIS_BUTTONS + 256 * 6 + 4);
    EXPECT_EQ(Drawn(field), "BUTTONS #4+#6       ");
}

TEST_F(PadAxisTest, Calibration_OfAHatPushedDownOnTheUpPromptInverts)
{
    PadAxisField *field = Forward();
    TS_WidgetKey(field, TS_KEY_ENTER);
    pads.Press(stick, 0);
    // This value is the right and down bits together, so it is neither a horizontal nor a vertical
    // push.
    pads.SetHat(stick, 0, SDL_HAT_RIGHTDOWN); // diagonal: not taken
    pads.Press(stick, 0);
    EXPECT_EQ(TopText(), UP);
    pads.SetHat(stick, 0, SDL_HAT_DOWN);
    pads.Press(stick, 0);
    EXPECT_EQ(joystick_y_axis, PAD_AXIS_HAT + 256 * PAD_HAT_VERTICAL + 0);
    EXPECT_EQ(joystick_y_invert, 1);
    EXPECT_EQ(Drawn(field), "HAT #0 (vertical)   ");
}

TEST_F(PadAxisTest, Calibration_OfAHatStoresItsDirectionAndWhetherItWasPushedTheOtherWay)
{
    struct Case {
        Uint8 hat;
        int direction, invert;
    };
    const Case cases[] = {
        {SDL_HAT_UP, PAD_HAT_VERTICAL, 0},
        {SDL_HAT_LEFT, PAD_HAT_HORIZONTAL, 0},
        {SDL_HAT_RIGHT, PAD_HAT_HORIZONTAL, 1},
    };
    for (const Case &c : cases) {
        // Starts from the opposite of the expected flag, so a calibration that left it untouched
        // would fail.
        joystick_y_invert = 1 - c.invert;
        PadAxisField *field = Forward();
        TS_WidgetKey(field, TS_KEY_ENTER);
        pads.Press(stick, 0);
        pads.SetHat(stick, 0, c.hat);
        pads.Press(stick, 0);
        EXPECT_EQ(TopTitle(), "Axes") << "hat " << int(c.hat);
        EXPECT_EQ(joystick_y_axis, PAD_AXIS_HAT + 256 * c.direction + 0) << "hat " << int(c.hat);
        EXPECT_EQ(joystick_y_invert, c.invert) << "hat " << int(c.hat);
        pads.SetHat(stick, 0, SDL_HAT_CENTERED);
        SDL_JoystickUpdate();
        fixtures::CloseAllWindows();
    }
}

// Escape after half a pair leaves that half in the variable; when the device is unplugged, as
// tested below, the old values come back instead.
TEST_F(PadAxisTest, Calibration_AbortKeepsWhatFinishedStagesStored)
{
    PadAxisField *field = Forward();
    FirstButtonOfPair(field, 7);
    ASSERT_EQ(TopText(), DOWN);
    screen.Key(SDL_SCANCODE_ESCAPE);
    fixtures::Pump();
    EXPECT_EQ(TopTitle(), "Axes");
    EXPECT_EQ(joystick_y_axis, PAD_AXIS_BUTTONS + 7);
    // The device and the hook were given back: presses go nowhere now.
    Hold(9, true);
    // With button 9 held, a calibration still listening would turn this press into
    // PAD_AXIS_BUTTONS + 256 * 9 + 7.
    pads.Press(stick, 0);
    EXPECT_EQ(joystick_y_axis, PAD_AXIS_BUTTONS + 7);
}

TEST_F(PadAxisTest, Calibration_EndsWithNothingStoredWhenItsDeviceIsUnplugged)
{
    // Static, so that the lambdas can reach them without a capture; reset by hand because statics
    // keep their values if the test is repeated.
    static int continued, gone, windows_when_gone;
    continued = gone = windows_when_gone = 0;
    joystick_y_axis = 3;
    joystick_y_invert = 1;
    PadAxisField *field = Forward();
    // Half of a pair stored, a continuation waiting: neither counts once the device is gone.
    StartAxisCalibration(
        field, 0, [] { ++continued; },
        [] {
            ++gone;
            windows_when_gone = TS_WindowCount();
        });
    Hold(7, true);
    pads.Press(stick, 0);
    ASSERT_EQ(TopText(), DOWN);
    ASSERT_EQ(joystick_y_axis, PAD_AXIS_BUTTONS + 7);

    SDL_JoystickDetachVirtual(stick);
    fixtures::Pump();
    EXPECT_EQ(TopText(), pad_disconnected_text);
    EXPECT_EQ(TS_WindowCount(), 2) << "the calibration window closed";
    EXPECT_EQ(joystick_y_axis, 3);
    EXPECT_EQ(joystick_y_invert, 1);
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(windows_when_gone, 1) << "told after its window closed, before the message";
    fixtures::CloseAllWindows();
    EXPECT_TRUE(pads.OnlyOwnHoldRemains()) << "the calibration gave its subsystem back";
}

TEST_F(PadAxisTest, StartedWithAButton_AsksForTheFirstDirectionAndRunsTheContinuation)
{
    static int continued;
    continued = 0;
    PadAxisField *field = Forward();
    // Passing button 3 replaces the centre press: the calibration opens at the up prompt and takes
    // button 3 as the confirming one.
    StartAxisCalibration(field, 3, [] { ++continued; });
    EXPECT_EQ(TopText(), UP);
    pads.SetAxis(stick, 1, -20000);
    pads.Press(stick, 3);
    EXPECT_EQ(joystick_y_axis, 1);
    EXPECT_EQ(continued, 1);
}

TEST_F(PadAxisTest, Keys_BackspaceClearsAndPassesOn_ControllerModeOpensOptions)
{
    PadAxisField *field = Forward();
    // The 0 tells the caller that the key was not used up, although the binding was cleared; Enter
    // returns 1.
    EXPECT_EQ(TS_WidgetKey(field, TS_KEY_BACKSPACE), 0);
    EXPECT_EQ(joystick_y_axis, -1);
    EXPECT_EQ(TS_WidgetKey(field, 'q'), 0);

    use_gamepad = 1;
    joystick_y_dead_zone = 33;
    PadAxisField *controller = Forward();
    TS_WidgetMouse(controller, controller->x, controller->y, TS_MOUSE_LEFT);
    EXPECT_EQ(TopTitle(), "Configure axis");
    TS_DrawDesktop(); // settles the selection, as the main loop does before input
    // Invert is the selected check box; then down to the dead zone, raised by one.
    screen.Key(SDL_SCANCODE_SPACE);
    screen.Key(SDL_SCANCODE_DOWN);
    screen.Key(SDL_SCANCODE_RIGHT);
    fixtures::Pump();
    EXPECT_EQ(joystick_y_invert, 1);
    EXPECT_EQ(joystick_y_dead_zone, 34);
}

TEST_F(PadAxisTest, Calibration_WithoutAConfiguredDeviceSaysSo)
{
    // Takes back the setting made in SetUp. The stick stays attached, so the message is about the
    // missing setting and not a missing device.
    joystick_index = -1;
    joystick_y_axis = 1;
    PadAxisField *field = Forward();
    TS_WidgetKey(field, TS_KEY_ENTER);
    EXPECT_EQ(TopText(), "Please configure a controller first!");
    EXPECT_EQ(joystick_y_axis, 1);
    fixtures::CloseAllWindows();
    EXPECT_TRUE(pads.OnlyOwnHoldRemains()) << "the subsystem was given back";
}

} // namespace
