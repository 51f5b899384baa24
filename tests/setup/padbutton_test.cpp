// Gamepad button fields: names per controller type, the renumbering of virtual buttons, capture
// from joysticks and controllers with conflicts cleared, and the failures.
#include "setup/padbutton.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/setup/pad_fixture.h"
#include "tests/support/fixtures.h"
#include "ui/ts_window.h"

namespace
{

// The bindings under test have two steps: a joyb_ variable holds a virtual button number, and
// joystick_physical_button maps that number to the button on the device.
class PadButtonTest : public padtest::PadTest
{
  protected:
    // A new field on variable in the test's window (opened by the first field).
    PadButtonField *Field(int *variable)
    {
        // The field goes into whatever window is on top, so it has to be made while no capture or
        // message window is open, or it would land there.
        if (TS_WindowCount() == 0)
            TS_NewWindow("Buttons");
        PadButtonField *field = NewPadButtonField(variable);
        TS_TableAdd(TS_TopWindow(), field);
        return field;
    }
    std::string Drawn(TS_Widget *widget)
    {
        TS_DrawDesktop();
        return screen.Row(widget->y, widget->x, 10);
    }
    static void ClearBindings()
    {
        // The map in joystick_physical_button is not touched, so a test that relies on an entry
        // sets it itself.
        for (int *variable : virtual_button_vars)
            *variable = -1;
    }
    // Bindings as presets leave them: fire on virtual button 2 (physical 5), use on 0 (physical
    // 7), always run on, the rest unbound.
    static void PresetsGaveFireTwoAndUseZero()
    {
        // Clearing comes first, as it would wipe the three values set after it.
        ClearBindings();
        joyb_fire = 2;
        joyb_use = 0;
        joyb_speed = 29;
        joystick_physical_button[2] = 5;
        joystick_physical_button[0] = 7;
    }
    int Joystick() { return pads.Attach({"Fenlow Stick", false, 2, 12, 0}); }
};

// The controller type picks the names: button 22 is RT for type 1 and R2 for type 4. Types 0 and 6
// fall back to numbers counted from one, so button 3 reads #4. Numbers outside the named range, 23
// and -2 here, read (unknown).
TEST_F(PadButtonTest, Draw_NamesPhysicalButtonByControllerType)
{
    struct Case {
        int type, physical;
        const char *expected;
    };
    const Case cases[] = {
        {1, 22, "RT        "}, {4, 22, "R2        "}, {5, 0, "B         "},  {2, 19, "P4        "},
        {7, 15, "MUTE      "}, {3, 1, "CIRCLE    "},  {1, 15, "          "}, {0, 3, "BUTTON #4 "},
        {6, 3, "BUTTON #4 "},  {1, 23, "(unknown) "}, {4, -2, "(unknown) "},
    };
    use_gamepad = 1;
    PadButtonField *field = Field(&joyb_fire);
    joyb_fire = 0;
    for (const Case &c : cases) {
        gamepad_type = c.type;
        joystick_physical_button[0] = c.physical;
        EXPECT_EQ(Drawn(field), c.expected) << "type " << c.type << ", button " << c.physical;
    }
    // The map entry still holds -2 from the last case, so (none) comes from the variable and not
    // from the map.
    joyb_fire = -1;
    EXPECT_EQ(Drawn(field), "(none)    ");
}

TEST_F(PadButtonTest, Draw_JoystickModeCountsFromOneThroughTheMap)
{
    PadButtonField *fire = Field(&joyb_fire);
    PadButtonField *speed = Field(&joyb_speed);
    joyb_fire = 3;
    // Virtual button 3 leads to physical button 11, drawn as 12 since the text counts from one.
    joystick_physical_button[3] = 11;
    joyb_speed = 29; // above 16: the physical button itself
    EXPECT_EQ(Drawn(fire), "BUTTON #12");
    EXPECT_EQ(Drawn(speed), "BUTTON #30");
}

// Fire moves from 2 to 0, the number that use held. Each physical button has to be read through
// the old map before entry 0 is overwritten, or use would follow its old number to fire's button 5
// and lose its own 7.
TEST_F(PadButtonTest, NormalizeVirtualButtons_GivesEachBindingItsOwnNumberKeepingPhysical)
{
    PresetsGaveFireTwoAndUseZero();
    NormalizeVirtualButtons();
    EXPECT_EQ(joyb_fire, 0);
    EXPECT_EQ(joystick_physical_button[0], 5);
    EXPECT_EQ(joyb_use, 1);
    EXPECT_EQ(joystick_physical_button[1], 7);
    EXPECT_EQ(joyb_speed, 29) << "always run is no button";
    EXPECT_EQ(joystick_physical_button[3], 3);
    EXPECT_EQ(joystick_physical_button[16], 16) << "unbound entries point at themselves";
}

// Fire and use take numbers 0 and 1 in the renumbering, so the new binding gets 2. Entry 2 led to
// fire's button 5 before, which has to move to entry 0 before 9 is written over it.
TEST_F(PadButtonTest, Capture_RenumbersAndBindsThePressedButtonLeavingAlwaysRun)
{
    int stick = Joystick();
    Configure(stick, false);
    PresetsGaveFireTwoAndUseZero();
    PadButtonField *strafe = Field(&joyb_strafe);

    EXPECT_EQ(TS_WidgetKey(strafe, TS_KEY_ENTER), 1);
    EXPECT_EQ(TopText(), "Press the new button on the controller...");
    pads.Press(stick, 9);

    EXPECT_EQ(TopTitle(), "Buttons") << "the capture window closed";
    EXPECT_EQ(joyb_strafe, 2);
    EXPECT_EQ(joystick_physical_button[2], 9);
    EXPECT_EQ(joyb_fire, 0);
    EXPECT_EQ(joystick_physical_button[0], 5);
    EXPECT_EQ(joyb_use, 1);
    EXPECT_EQ(joystick_physical_button[1], 7);
    EXPECT_EQ(joyb_speed, 29);
    EXPECT_EQ(Drawn(strafe), "BUTTON #10");
}

TEST_F(PadButtonTest, Capture_TakesTheButtonFromOtherActionsUnlessShiftWasHeld)
{
    int stick = Joystick();
    Configure(stick, false);
    for (bool shift : {false, true}) {
        ClearBindings();
        joyb_fire = 0;
        joyb_use = 1;
        joystick_physical_button[0] = 4;
        joystick_physical_button[1] = 6;
        PadButtonField *fire = Field(&joyb_fire);
        PadButtonField *use = Field(&joyb_use);

        // Shift is down just for the click that opens the capture and up again before the pad
        // button, so the field has to remember it from the opening.
        screen.HoldModifiers(shift ? KMOD_LSHIFT : KMOD_NONE);
        TS_WidgetMouse(fire, fire->x, fire->y, TS_MOUSE_LEFT);
        screen.HoldModifiers(KMOD_NONE);
        // Physical button 6 belongs to use. Without shift, use loses it; with shift, two virtual
        // buttons lead to the same physical one.
        pads.Press(stick, 6);

        EXPECT_EQ(Drawn(fire), "BUTTON #7 ") << "shift " << shift;
        if (shift) {
            EXPECT_EQ(Drawn(use), "BUTTON #7 ");
        } else {
            EXPECT_EQ(joyb_use, -1);
            EXPECT_EQ(Drawn(use), "(none)    ");
        }
        fixtures::CloseAllWindows();
    }
}

TEST_F(PadButtonTest, Capture_OfTheButtonNumberedLikeAlwaysRunKeepsAlwaysRunOn)
{
    // Thirty-two buttons, so that button 29 exists on the device.
    int stick = pads.Attach({"Fenlow Flight Stick", false, 4, 32, 1});
    Configure(stick, false);
    ClearBindings();
    joyb_speed = 29;
    PadButtonField *fire = Field(&joyb_fire);
    TS_WidgetKey(fire, TS_KEY_ENTER);
    // joyb_speed holds the same number, 29, so clearing the other actions on this button would set
    // it to -1 if it were treated as a binding.
    pads.Press(stick, 29);
    EXPECT_EQ(TopTitle(), "Buttons");
    EXPECT_EQ(Drawn(fire), "BUTTON #30");
    EXPECT_EQ(joyb_speed, 29) << "always run is a keyboard setting, not button 29";
}

TEST_F(PadButtonTest, Capture_ControllerTriggerCountsOnlyPastThreshold)
{
    int pad = pads.Attach(padtest::FullController());
    Configure(pad, true);
    gamepad_type = 1;
    // The trigger's rest position. An axis at 0 would be half way along its travel, reported as
    // about 16384, and so would look half pulled when the capture opens.
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    fixtures::Pump();
    PadButtonField *fire = Field(&joyb_fire);
    EXPECT_EQ(TS_WidgetKey(fire, TS_KEY_ENTER), 1);

    // The trigger's travel is the axis from -32768 up, reported from 0: this is about 2400.
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -28000);
    fixtures::Pump();
    EXPECT_EQ(TopText(), "Press the new button on the controller...");
    // A stick pushed all the way is no button.
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    fixtures::Pump();
    EXPECT_EQ(TopText(), "Press the new button on the controller...");
    // The stick returns to the centre first, so that the trigger alone ends the capture.
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    fixtures::Pump();

    EXPECT_EQ(TopTitle(), "Buttons");
    EXPECT_EQ(joystick_physical_button[joyb_fire], PAD_RIGHT_TRIGGER);
    EXPECT_EQ(Drawn(fire), "RT        ");
    // The type changes the drawn name, not the stored button.
    gamepad_type = 4;
    EXPECT_EQ(Drawn(fire), "R2        ");

    // A controller button press binds its SDL button number.
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    SDL_JoystickUpdate();
    PadButtonField *use = Field(&joyb_use);
    TS_WidgetKey(use, TS_KEY_ENTER);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(Drawn(use), "TRIANGLE  ");
}

TEST_F(PadButtonTest, BackspaceClearsTheBindingAndPassesTheKeyOn)
{
    joyb_fire = 0;
    joystick_physical_button[0] = 8;
    PadButtonField *fire = Field(&joyb_fire);
    EXPECT_EQ(TS_WidgetKey(fire, TS_KEY_BACKSPACE), 0);
    EXPECT_EQ(joyb_fire, -1);
    joyb_use = 1;
    PadButtonField *use = Field(&joyb_use);
    EXPECT_EQ(TS_WidgetKey(use, TS_KEY_DEL), 0);
    EXPECT_EQ(joyb_use, -1);
    EXPECT_EQ(joystick_physical_button[0], 8) << "the map is left alone";
    EXPECT_EQ(TS_WidgetKey(use, 'x'), 0);
}

TEST_F(PadButtonTest, Capture_WithoutAConfiguredDeviceSaysSo)
{
    for (bool controller : {false, true}) {
        // No Configure call is made in this test, so neither mode has a device to open; the old
        // binding has to survive the attempt.
        use_gamepad = controller ? 1 : 0;
        joyb_fire = 0;
        PadButtonField *fire = Field(&joyb_fire);
        TS_WidgetKey(fire, TS_KEY_ENTER);
        EXPECT_EQ(TopText(), "Please configure a controller first!") << controller;
        EXPECT_EQ(joyb_fire, 0);
        fixtures::CloseAllWindows();
    }
    EXPECT_TRUE(pads.OnlyOwnHoldRemains()) << "each attempt gave its subsystem back";
}

TEST_F(PadButtonTest, Capture_EndsWithNothingBoundWhenItsDeviceIsUnplugged)
{
    for (bool controller : {false, true}) {
        SCOPED_TRACE(controller ? "controller" : "joystick");
        // A second stick that stays plugged in: its press after the removal would change the
        // binding if the capture were still listening.
        int other = pads.Attach({"Fenlow Other Stick", false, 2, 12, 0});
        int device = controller ? pads.Attach(padtest::FullController()) : Joystick();
        Configure(device, controller);
        joyb_fire = 1;
        joystick_physical_button[1] = 4;
        PadButtonField *fire = Field(&joyb_fire);
        TS_WidgetKey(fire, TS_KEY_ENTER);
        ASSERT_EQ(TopText(), "Press the new button on the controller...");

        SDL_JoystickDetachVirtual(device);
        fixtures::Pump();
        EXPECT_EQ(TopText(), pad_disconnected_text);
        EXPECT_EQ(TS_WindowCount(), 2) << "the capture window closed";
        pads.Press(other, 6);
        EXPECT_EQ(joyb_fire, 1);
        EXPECT_EQ(joystick_physical_button[1], 4);
        fixtures::CloseAllWindows();
        SDL_JoystickDetachVirtual(other);
    }
    EXPECT_TRUE(pads.OnlyOwnHoldRemains()) << "each capture gave its subsystem back";
}

TEST_F(PadButtonTest, Draw_KeepsEveryStoredNumberInTheField)
{
    use_gamepad = 0;
    // The number is drawn plus one, and INT_MAX + 1 does not fit an int, so the text 2147483648
    // takes a wider type. Fire goes the way of numbers above 16, which are the physical button
    // itself; use and strafe go through the map.
    joyb_fire = INT_MAX;
    joyb_use = 0;
    joystick_physical_button[0] = INT_MAX;
    joyb_strafe = 2;
    joystick_physical_button[2] = INT_MIN;
    // "BUTTON #2147483648" and "BUTTON #-2147483647", cut to the field's ten cells with a mark
    // that more follows, so that no cut number reads as another button.
    for (int *variable : {&joyb_fire, &joyb_use, &joyb_strafe}) {
        PadButtonField *field = Field(variable);
        EXPECT_EQ(Drawn(field), variable == &joyb_strafe ? "BUTTON #-»" : "BUTTON #2»");
        EXPECT_EQ(screen.Row(field->y, field->x + 10, 1), " ") << "nothing past the field";
    }
}

TEST_F(PadButtonTest, Capture_OnAVariableOutsideTheVirtualButtonsIsFatal)
{
    int stick = Joystick();
    Configure(stick, false);
    static int stray = 0;
    PadButtonField *field = Field(&stray);
    // The statement runs in a child process, so the program's end there leaves the test process
    // running. stray is not among virtual_button_vars, so the capture has no virtual number to
    // give it.
    EXPECT_EXIT(
        {
            shelltest::SetArguments({"fenlow-setup", "-nogui"});
            TS_WidgetKey(field, TS_KEY_ENTER);
            pads.Press(stick, 1);
        },
        ::testing::ExitedWithCode(fixtures::kFatalExit), "Couldn't find virtual button");
}

} // namespace
