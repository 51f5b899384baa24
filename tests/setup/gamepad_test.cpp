// The gamepad configuration: its variables, presets and their virtual button numbering, the
// device choice for game controllers, known and unknown joysticks, the window's rows per game
// and mode, and finding the configured device again by its GUID.
#include "setup/gamepad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/m_config.h"
#include "setup/mainmenu.h"
#include "tests/setup/pad_fixture.h"
#include "tests/setup/widget_walk.h"
#include "ui/ts_window.h"

using shelltest::ButtonLabels;

namespace
{

constexpr const char *CONFIG_TITLE = "Gamepad/Joystick configuration";

// Several of the helpers read whichever window is on top of the desktop, so a test must close a
// message or sub-window before it asks them about the configuration window under it.
class GamepadTest : public padtest::PadTest
{
  protected:
    TS_Window *Open()
    {
        OpenGamepadDialog();
        return TS_TopWindow();
    }
    // Opens the window, presses "Controller" and then button on the device at index.
    void Choose(int index, int button)
    {
        TS_Window *window = Open();
        // Enter goes to the widget that has the focus, so this relies on the controller button
        // having it as soon as the window opens.
        ASSERT_EQ(shelltest::Press(window, TS_KEY_ENTER), 1) << "Controller is selected first";
        // A fatal assertion in a helper only returns from the helper. The calling test goes on,
        // and its own checks then fail as well.
        ASSERT_EQ(TopTitle(), "Gamepad/Joystick calibration");
        pads.Press(index, button);
    }
    // Takes the first button of the top window, which is the controller button only while the
    // configuration window is on top. With no buttons there, at() throws instead of reading past
    // the end.
    std::string ControllerLabel() { return ButtonLabels(TS_TopWindow()).at(0); }
    bool Shows(const std::string &text)
    {
        // Draws first, so that the search sees the widgets as they are now and not the cells left
        // by an earlier draw. The position found is not needed.
        TS_DrawDesktop();
        int x, y;
        return screen.Find(text, &x, &y);
    }
    // The joyb_ variables hold virtual button numbers, and this table turns one into the device's
    // own button. An unbound name is -1, which is no index into the table, so tests compare such a
    // name directly.
    static int Physical(int virtual_button) { return joystick_physical_button[virtual_button]; }
    static std::string Guid(int index)
    {
        // A GUID is written as 32 hexadecimal digits, and the last place is for the terminating
        // zero.
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof(guid));
        return guid;
    }
    // Saves the screen for a person to look at when FENLOW_PAD_PICTURES names a folder.
    void Picture(const char *name)
    {
        const char *dir = getenv("FENLOW_PAD_PICTURES");
        if (dir != nullptr) {
            EXPECT_TRUE(screen.SaveImage(std::string(dir) + "/" + name + ".bmp"));
        }
    }
};

TEST_F(GamepadTest, BindGamepadSettings_BindsEveryVariableForEveryGame)
{
    for (int game = 0; game < NUM_GAME_ENTRIES; ++game) {
        Reset();
        Bind(game);
        // Comparing addresses rather than values shows that reading or writing the configuration
        // row reaches this very variable.
        EXPECT_EQ(M_LookupVariable("use_joystick")->location, &use_joystick);
        EXPECT_EQ(M_LookupVariable("joystick_guid")->location, &joystick_guid);
        EXPECT_EQ(M_LookupVariable("joystick_look_dead_zone")->location, &joystick_look_dead_zone);
        EXPECT_EQ(M_LookupVariable("joystick_look_sensitivity")->location,
                  &joystick_look_sensitivity);
        // The number in the row's name is the index into the table, so button16 belongs to element
        // 16.
        EXPECT_EQ(M_LookupVariable("joystick_physical_button16")->location,
                  &joystick_physical_button[16]);
        EXPECT_STREQ(M_VariableText("joystick_guid"), "");
    }
}

TEST_F(GamepadTest, ApplyPadPreset_NumbersVirtualButtonsInOrderCountingUnboundNames)
{
    // Game 2 binds the artifact button and game 0 does not. The third case repeats game 0 with a
    // run button that the preset has to leave alone.
    struct Case {
        int game;
        int always_run;
    };
    for (Case c : {Case{0, 0}, Case{2, 0}, Case{0, 1}}) {
        Reset();
        Bind(c.game);
        joyb_speed = c.always_run ? 29 : 2;
        joyb_useartifact = -7; // a marker: Vorn does not bind it
        // The order matters: the reset clears what was bound before, and the full preset then
        // binds only its own names. Strafe left, which the full preset leaves out, therefore ends
        // at -1.
        ApplyPadPreset(pad_reset_preset);
        ApplyPadPreset(pad_full_preset);
        SCOPED_TRACE(testing::Message() << "game " << c.game << ", always run " << c.always_run);

        // Follows the number the preset should give next, going up by one for each name in its
        // order. Without always run, fire is 0, run 1, use 2, jump 3, the weapons 4 and 5, menu 6,
        // automap 7, the artifact 8 and fly center 13. With always run, run takes no number and
        // each one after it is one lower, so fly center is 12.
        int v = 0;
        EXPECT_EQ(joyb_fire, v);
        EXPECT_EQ(Physical(v++), 22);
        if (c.always_run) {
            EXPECT_EQ(joyb_speed, 29) << "never overwritten, and takes no number";
        } else {
            EXPECT_EQ(joyb_speed, v);
            EXPECT_EQ(Physical(v++), 21);
        }
        EXPECT_EQ(joyb_use, v);
        EXPECT_EQ(Physical(v++), 1);
        EXPECT_EQ(joyb_jump, v++);
        EXPECT_EQ(joyb_prevweapon, v++);
        EXPECT_EQ(joyb_nextweapon, v++);
        EXPECT_EQ(joyb_menu_activate, v++);
        EXPECT_EQ(joyb_toggle_automap, v);
        EXPECT_EQ(Physical(v++), 3);
        // joyb_useartifact's number is used up even where the game does not bind it.
        EXPECT_EQ(joyb_useartifact, c.game == 2 ? v : -7);
        // Checked in every case: with game 0 and no always run, element 8 of the table is filled
        // although no variable of that game points to it.
        EXPECT_EQ(Physical(v++), 2);
        v += 4; // invleft, invright, flyup, flydown
        EXPECT_EQ(Physical(v), 7) << "flycenter";
        EXPECT_EQ(joystick_strafe_axis, 0);
        EXPECT_EQ(joystick_look_axis, 3);
        EXPECT_EQ(joyb_strafeleft, -1) << "reset first";
    }
}

TEST_F(GamepadTest, DeviceChoice_SetsUpGameControllersByWhatTheirMappingOffers)
{
    // The last field is a mask of SDL controller axes. With only the two trigger bits set it is (1
    // << 4) | (1 << 5) = 0x30, so the mapping offers no stick.
    padtest::PadDevice shoulders = {"Fenlow Shoulder Pad",
                                    true,
                                    6,
                                    15,
                                    0,
                                    0x2b4d,
                                    0x0002,
                                    0x7fff,
                                    (1u << SDL_CONTROLLER_AXIS_TRIGGERLEFT) |
                                        (1u << SDL_CONTROLLER_AXIS_TRIGGERRIGHT)};
    // The axis mask 0x0003 has bits 0 and 1, the left stick's two axes in SDL's numbering, and no
    // trigger.
    padtest::PadDevice basic = {"Fenlow Basic Pad", true, 2, 4, 0, 0x2b4d, 0x0003, 0x000f, 0x0003};
    // All three are attached before the first choice and stay attached, so the indices hold for
    // the whole test. Detaching one would move the devices after it down.
    int full_index = pads.Attach(padtest::FullController());
    int shoulders_index = pads.Attach(shoulders);
    int basic_index = pads.Attach(basic);

    // Full mapping: fire on the right trigger, run on the left, both sticks.
    Choose(full_index, 0);
    EXPECT_EQ(TopTitle(), CONFIG_TITLE) << "rebuilt after the choice";
    EXPECT_EQ(ControllerLabel(), "Fenlow Test Pad");
    EXPECT_EQ(use_joystick, 1);
    EXPECT_EQ(use_gamepad, 1);
    EXPECT_EQ(gamepad_type, 1);
    EXPECT_EQ(joystick_index, full_index);
    // One side is a std::string, so this compares the text and not the two pointers.
    EXPECT_EQ(joystick_guid, Guid(full_index));
    EXPECT_EQ(Physical(joyb_fire), 22);
    EXPECT_EQ(Physical(joyb_speed), 21);
    EXPECT_EQ(joystick_x_axis, 2);
    EXPECT_TRUE(Shows("Swap L and R sticks"));
    // The blanks are part of the search: the name must stand with blanks after it, and the same
    // letters inside a longer word do not count.
    EXPECT_TRUE(Shows("RT        "));
    EXPECT_TRUE(Shows("Right X   "));
    Picture("gamepad-controller");
    fixtures::CloseAllWindows();

    // Shoulders and triggers but no sticks: weapons on the triggers.
    Choose(shoulders_index, 1);
    EXPECT_EQ(joystick_index, shoulders_index);
    EXPECT_EQ(Physical(joyb_prevweapon), 21);
    EXPECT_EQ(Physical(joyb_nextweapon), 22);
    EXPECT_EQ(Physical(joyb_fire), 2);
    EXPECT_EQ(joystick_x_axis, 0);
    // With no right stick to strafe with, the axis is left unset, and -1 stands for that.
    EXPECT_EQ(joystick_strafe_axis, -1);
    fixtures::CloseAllWindows();

    // No shoulders: the basic preset.
    Choose(basic_index, 2);
    EXPECT_EQ(joystick_index, basic_index);
    EXPECT_EQ(Physical(joyb_nextweapon), 3);
    // The shoulder pad's choice had this bound to a trigger, so -1 shows that a binding of the
    // previous device does not outlive a new choice.
    EXPECT_EQ(joyb_prevweapon, -1);
    EXPECT_EQ(Physical(joyb_strafeleft), 9);
}

TEST_F(GamepadTest, FindKnownJoystick_MatchesNamePatternAndAllThreeCounts)
{
    struct Case {
        padtest::PadDevice device;
        int row; // index into known_joysticks, -1 for none
    };
    // The rows differ in one thing at a time. For the same name, 15 buttons give row 17 and 16
    // give row 13. "AIRFLO" matches only with its trailing blanks, and 25 buttons instead of 26
    // are enough to lose row 2.
    const Case cases[] = {
        {{"Wiimote (Fenlow)", false, 6, 26, 0}, 2},
        {{"8Bitdo NES30 Pro", false, 4, 15, 1}, 17},
        {{"8Bitdo NES30 Pro", false, 4, 16, 1}, 13},
        {{"8Bitdo NES30 Pro Extra", false, 6, 15, 1}, 14},
        {{"AIRFLO             ", false, 4, 13, 1}, 1},
        {{"AIRFLO", false, 4, 13, 1}, -1},
        {{"Wiimote (Fenlow)", false, 6, 25, 0}, -1},
    };
    std::vector<int> indices;
    for (const Case &c : cases)
        indices.push_back(pads.Attach(c.device));
    TS_Window *window = Open();
    // SDL tells the number of axes, buttons and hats only for an opened joystick, so a device
    // choice, which holds the devices open, is running during the lookups.
    StartDeviceChoice(nullptr, window);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Captured separately for each lookup, to show that a known device prints nothing and an
        // unknown one prints its own name and counts.
        testing::internal::CaptureStdout();
        const KnownJoystick *row = FindKnownJoystick(indices[i]);
        std::string out = testing::internal::GetCapturedStdout();
        const Case &c = cases[i];
        EXPECT_EQ(row, c.row < 0 ? nullptr : &known_joysticks[c.row]) << c.device.name;
        if (c.row < 0) {
            EXPECT_EQ(out, "Unknown joystick '" + std::string(c.device.name) + "' with " +
                               std::to_string(c.device.axes) + " axes, " +
                               std::to_string(c.device.buttons) + " buttons, " +
                               std::to_string(c.device.hats) +
                               " hats\nPlease consider sending in details about your gamepad!\n");
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

TEST_F(GamepadTest, DeviceChoice_SetsUpAKnownJoystickFromItsRow)
{
    // The same name and counts as the device that matches row 2 of the known joysticks, so the
    // choice needs no calibration.
    int stick = pads.Attach({"Wiimote (Fenlow)", false, 6, 26, 0});
    Choose(stick, 4);
    EXPECT_EQ(use_joystick, 1);
    EXPECT_EQ(use_gamepad, 0);
    EXPECT_EQ(gamepad_type, 0);
    EXPECT_EQ(joystick_x_axis, 66306);
    EXPECT_EQ(joystick_y_axis, 65537);
    EXPECT_EQ(Physical(joyb_fire), 9);
    EXPECT_EQ(Physical(joyb_use), 5);
    // An axis made of two buttons is shown by the buttons' numbers instead of an axis name.
    EXPECT_TRUE(Shows("BUTTONS #1+#0"));
    EXPECT_FALSE(Shows("Swap L and R sticks"));
    Picture("gamepad-joystick");
}

TEST_F(GamepadTest, DeviceChoice_CalibratesAnUnknownJoystickForwardThenTurn)
{
    int stick = pads.Attach({"Fenlow Mystery Stick", false, 3, 10, 0});
    // Started before the choice, because the message is printed as soon as the device's button is
    // pressed. GoogleTest allows one capture at a time, so this one must end before the next
    // begins.
    testing::internal::CaptureStdout();
    Choose(stick, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown joystick 'Fenlow Mystery Stick' with 3 axes, 10 buttons, 0 hats\n"
              "Please consider sending in details about your gamepad!\n");
    EXPECT_EQ(TopTitle(), "Gamepad/Joystick calibration");
    EXPECT_EQ(TopText(), "Push the D-pad or joystick up,\nand press the button.");
    Picture("gamepad-calibration");

    pads.SetAxis(stick, 1, -30000);
    testing::internal::CaptureStdout();
    pads.Press(stick, 2);
    // The stick is still pushed as the turn axis's calibration starts with the same button.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Ignoring uncentered joystick axis #1: -30000\n");
    EXPECT_EQ(TopText(), "Push the D-pad or joystick to the\nleft, and press the button.");
    pads.SetAxis(stick, 1, 0);
    // Axis 1 is back at the center, so axis 2 is the only one pushed when the button is pressed.
    pads.SetAxis(stick, 2, 25000);
    pads.Press(stick, 2);

    EXPECT_EQ(TopTitle(), CONFIG_TITLE);
    EXPECT_EQ(TS_WindowCount(), 1);
    EXPECT_EQ(joystick_y_axis, 1);
    // Up and left are expected as negative values. Up gave -30000 on axis 1, so it is not
    // inverted; left gave 25000 on axis 2, so that one is.
    EXPECT_EQ(joystick_y_invert, 0);
    EXPECT_EQ(joystick_x_axis, 2);
    EXPECT_EQ(joystick_x_invert, 1);
    EXPECT_EQ(joyb_fire, 0) << "an unknown device's buttons stay as they were";
    EXPECT_EQ(ControllerLabel(), "Fenlow Mystery Stick");
    EXPECT_EQ(SDL_EventState(SDL_JOYBUTTONDOWN, SDL_QUERY), SDL_DISABLE) << "devices given back";
    EXPECT_EQ(SDL_EventState(SDL_JOYDEVICEREMOVED, SDL_QUERY), SDL_ENABLE)
        << "the open window follows its devices";
    fixtures::CloseAllWindows();
    // SDL_QUERY reads the setting without changing it. With the last window closed, joystick
    // events are off altogether.
    EXPECT_EQ(SDL_JoystickEventState(SDL_QUERY), SDL_DISABLE);
}

TEST_F(GamepadTest, DeviceChoice_LeavesAlwaysRunAndTheWindowHasNoRunRow)
{
    joyb_speed = 29;
    int pad = pads.Attach(padtest::FullController());
    // The comma operator opens the window, drops the pointer and then searches the screen, so the
    // row is missing even before a device is chosen.
    EXPECT_FALSE((Open(), Shows("Run ")));
    fixtures::CloseAllWindows();
    Choose(pad, 0);
    EXPECT_EQ(joyb_speed, 29);
    // Shows that the window's rows were drawn, without which the missing run row below would prove
    // nothing.
    EXPECT_TRUE(Shows("Jump"));
    EXPECT_FALSE(Shows("Run "));
}

TEST_F(GamepadTest, DeviceChoice_AbortRebuildsTheWindowAndNoDeviceResets)
{
    int pad = pads.Attach(padtest::FullController());
    TS_Window *first = Open();
    shelltest::Press(first, TS_KEY_ENTER);
    // The key goes in through SDL's event queue and takes effect when the events are pumped. The
    // abort replaces the configuration window, so first is not used after this.
    screen.Key(SDL_SCANCODE_ESCAPE);
    fixtures::Pump();
    EXPECT_EQ(TopTitle(), CONFIG_TITLE);
    EXPECT_EQ(TS_WindowCount(), 1);
    EXPECT_EQ(use_joystick, 0);
    EXPECT_EQ(ControllerLabel(), "None set");
    fixtures::CloseAllWindows();

    SDL_JoystickDetachVirtual(pad);
    // Settings left from an earlier device, so that the zeros and the -1 below can only come from
    // the failed choice.
    use_joystick = use_gamepad = 1;
    joystick_index = 0;
    TS_Window *window = Open();
    StartDeviceChoice(nullptr, window);
    EXPECT_EQ(TopText(), "No gamepads or joysticks could be found.\n\n"
                         "Try configuring your controller from within\n"
                         "your OS first. Maybe you need to install\n"
                         "some drivers or otherwise configure it.");
    EXPECT_EQ(use_joystick, 0);
    EXPECT_EQ(use_gamepad, 0);
    EXPECT_EQ(joystick_index, -1);
    // The message is on top now, so the label is read from the configuration window itself.
    // ControllerLabel() would look at the message's buttons.
    EXPECT_EQ(ButtonLabels(window).at(0), "None set");
    fixtures::CloseAllWindows();
    EXPECT_TRUE(pads.OnlyOwnHoldRemains()) << "no window is open: nothing holds the subsystem";
}

TEST_F(GamepadTest, DeviceChoice_AfterAnotherDeviceIsUnpluggedTakesThePressedOneAsItIsNow)
{
    // Attached first on purpose: when it is unplugged, the device after it moves from index 1 to
    // 0.
    int first = pads.Attach({"Fenlow Stick", false, 2, 8, 0});
    int second = pads.Attach(padtest::FullController("Fenlow Second Pad"));
    // Taken while the index still names this device. The GUID stays the same when the index
    // changes.
    std::string guid = Guid(second);
    TS_Window *window = Open();
    shelltest::Press(window, TS_KEY_ENTER);
    ASSERT_EQ(TopTitle(), "Gamepad/Joystick calibration");
    SDL_JoystickDetachVirtual(first);
    fixtures::Pump();
    EXPECT_EQ(TopText(), std::string(pad_disconnected_text) +
                             "\n\nCenter the D-pad or joystick,\nand press a button.");

    pads.Press(0, 3); // the second device is at index 0 now
    EXPECT_EQ(TopTitle(), CONFIG_TITLE);
    EXPECT_EQ(joystick_guid, guid);
    // The index at the time of the press, not the 1 the device had when the choice opened it.
    EXPECT_EQ(joystick_index, 0);
    EXPECT_EQ(use_joystick, 1);
    EXPECT_EQ(use_gamepad, 1);
    EXPECT_EQ(gamepad_type, 1);
    EXPECT_EQ(Physical(joyb_fire), 22) << "set up as the game controller it is";
    EXPECT_EQ(ControllerLabel(), "Fenlow Second Pad");
}

TEST_F(GamepadTest, DeviceChoice_EndsSayingSoWhenEveryOpenedDeviceIsUnplugged)
{
    int pad = pads.Attach(padtest::FullController());
    TS_Window *window = Open();
    shelltest::Press(window, TS_KEY_ENTER);
    SDL_JoystickDetachVirtual(pad);
    fixtures::Pump();
    EXPECT_EQ(TopText(), pad_disconnected_text);
    EXPECT_EQ(TS_WindowCount(), 2) << "over the rebuilt configuration window";
    EXPECT_EQ(use_joystick, 0);
    EXPECT_EQ(joystick_index, -1);
    // Made a std::string so that the texts are compared. Two character pointers would be compared
    // by address.
    EXPECT_EQ(joystick_guid, std::string(""));
    fixtures::CloseAllWindows();
    EXPECT_TRUE(pads.OnlyOwnHoldRemains()) << "the choice gave its devices back";
}

TEST_F(GamepadTest, DeviceChoice_OfAnUnknownJoystickUnpluggedWhileCalibratingKeepsTheDeviceBefore)
{
    // Unplugged during the forward axis's calibration, or during the turn axis's after the
    // forward one finished: in both, the game controller configured before stays configured.
    for (bool forward_done : {false, true}) {
        SCOPED_TRACE(forward_done ? "during the turn axis" : "during the forward axis");
        Reset();
        Bind(0);
        int pad = pads.Attach(padtest::FullController("Fenlow Kept Pad"));
        int stick = pads.Attach({"Fenlow Mystery Stick", false, 3, 10, 0});
        Configure(pad, true);
        std::string guid = Guid(pad);
        // Values that calibration would change: a finished forward axis sets the y axis to 1 and
        // its inversion to 0. Finding 3 and 1 again at the end shows that they were put back.
        gamepad_type = 1;
        joystick_x_axis = 2;
        joystick_y_axis = 3;
        joystick_x_invert = joystick_y_invert = 1;

        testing::internal::CaptureStdout();
        Choose(stick, 2);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(TopText(), "Push the D-pad or joystick up,\nand press the button.");
        ASSERT_EQ(use_gamepad, 0) << "the unknown joystick is configured while it calibrates";
        if (forward_done) {
            pads.SetAxis(stick, 1, -30000);
            testing::internal::CaptureStdout();
            pads.Press(stick, 2);
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(TopText(), "Push the D-pad or joystick to the\nleft, and press the button.");
            // The forward axis is already stored when the stick goes, so keeping the old device
            // means undoing a finished step as well as dropping an open one.
            ASSERT_EQ(joystick_y_axis, 1);
        }

        SDL_JoystickDetachVirtual(stick);
        fixtures::Pump();
        EXPECT_EQ(TopText(), pad_disconnected_text);
        EXPECT_EQ(TS_WindowCount(), 2) << "over the configuration window";
        EXPECT_EQ(use_joystick, 1);
        EXPECT_EQ(use_gamepad, 1);
        EXPECT_EQ(gamepad_type, 1);
        EXPECT_EQ(joystick_guid, guid);
        EXPECT_EQ(joystick_index, pad);
        EXPECT_EQ(joystick_x_axis, 2);
        EXPECT_EQ(joystick_x_invert, 1);
        EXPECT_EQ(joystick_y_axis, 3);
        EXPECT_EQ(joystick_y_invert, 1);

        // The message has to go first, since the label is read from the top window.
        TS_CloseWindow(TS_TopWindow());
        EXPECT_EQ(TopTitle(), CONFIG_TITLE);
        EXPECT_EQ(ControllerLabel(), "Fenlow Kept Pad");
        EXPECT_TRUE(Shows("Swap L and R sticks")) << "rebuilt in controller mode";
        EXPECT_TRUE(Shows("Right Y")) << "the forward axis as the controller had it";
        Picture(forward_done ? "gamepad-unplugged-turn" : "gamepad-unplugged-forward");
        fixtures::CloseAllWindows();
        EXPECT_TRUE(pads.OnlyOwnHoldRemains()) << "every device and subsystem given back";
    }
}

TEST_F(GamepadTest, Window_ControllerLabelFollowsItsDeviceUnpluggedAndPluggedBackIn)
{
    // The two pads differ in name and in their last number, which gives them different GUIDs. A is
    // at index 0 and B at 1.
    pads.Attach({"Fenlow Pad A", true, 6, 15, 0, 0x2b4d, 0x0010});
    int b = pads.Attach({"Fenlow Pad B", true, 6, 15, 0, 0x2b4d, 0x0011});
    Configure(b, true);
    Open();
    ASSERT_EQ(ControllerLabel(), "Fenlow Pad B");

    SDL_JoystickDetachVirtual(b);
    // Unplugging only queues an SDL event. The open window changes its label when the event is
    // handled, without being opened again.
    fixtures::Pump();
    EXPECT_EQ(ControllerLabel(), "Not found (device disconnected?)");
    EXPECT_TRUE(Shows("Not found (device disconnected?)"));

    // Back in another port: found again by its GUID, after device A this time too.
    SDL_JoystickDetachVirtual(0);
    fixtures::Pump();
    int again = pads.Attach({"Fenlow Pad B", true, 6, 15, 0, 0x2b4d, 0x0011});
    fixtures::Pump();
    EXPECT_EQ(ControllerLabel(), "Fenlow Pad B");
    EXPECT_EQ(joystick_index, again);
    EXPECT_TRUE(Shows("Fenlow Pad B"));
}

TEST_F(GamepadTest, Open_FindsTheConfiguredDeviceAgainByGuid)
{
    pads.Attach({"Fenlow Pad A", true, 6, 15, 0, 0x2b4d, 0x0010});
    int b = pads.Attach({"Fenlow Pad B", true, 6, 15, 0, 0x2b4d, 0x0011});
    Configure(b, true);
    joystick_index = 0; // where it was plugged in last time
    Open();
    // The stored index 0 names pad A, so getting B's index shows that the GUID decides and the
    // index is only corrected from it.
    EXPECT_EQ(joystick_index, b);
    EXPECT_EQ(ControllerLabel(), "Fenlow Pad B");
    fixtures::CloseAllWindows();

    // The variable owns a heap string: the old one is freed, and the new one is a heap copy too,
    // so that it can be freed in the same way later.
    free(joystick_guid);
    joystick_guid = M_DupString("03000000ffff0000ffff000000000000");
    Open();
    EXPECT_EQ(ControllerLabel(), "Not found (device disconnected?)");
    // A missing device is not forgotten: the index and use_joystick stay, so the device can be
    // found again once it is plugged back in.
    EXPECT_EQ(joystick_index, b) << "kept";
    EXPECT_EQ(use_joystick, 1);
    fixtures::CloseAllWindows();

    use_joystick = 0;
    Open();
    // With use_joystick at 0 the stored GUID no longer counts, so the label says that none is set
    // rather than that one is missing.
    EXPECT_EQ(ControllerLabel(), "None set");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), SDL_INIT_JOYSTICK) << "the test's own hold stays";
}

TEST_F(GamepadTest, SwapSticks_ExchangesLeftAndRightOnlyWithAStrafeAxis)
{
    struct Case {
        int x, y, strafe, look;
        int want_x, want_y, want_strafe, want_look;
    };
    // X trades places with strafe and y with look: 2, 1, 0, 3 becomes 0, 3, 2, 1. The second row
    // starts from that result and gets the first values back. In the third there is no strafe
    // axis, and swapping would leave x and y at -1, so nothing moves.
    const Case cases[] = {
        {2, 1, 0, 3, 0, 3, 2, 1},
        {0, 3, 2, 1, 2, 1, 0, 3},
        {0, 1, -1, -1, 0, 1, -1, -1},
    };
    for (const Case &c : cases) {
        joystick_x_axis = c.x;
        joystick_y_axis = c.y;
        joystick_strafe_axis = c.strafe;
        joystick_look_axis = c.look;
        SwapSticks(nullptr, nullptr);
        EXPECT_EQ(joystick_x_axis, c.want_x);
        EXPECT_EQ(joystick_y_axis, c.want_y);
        EXPECT_EQ(joystick_strafe_axis, c.want_strafe);
        EXPECT_EQ(joystick_look_axis, c.want_look);
    }
}

TEST_F(GamepadTest, Window_HasTheRowsOfEachGameAndItsSubWindows)
{
    struct Case {
        int game;
        bool jump, more;
    };
    for (Case c :
         {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{3, true, false}}) {
        Reset();
        Bind(c.game);
        TS_Window *window = Open();
        SCOPED_TRACE(game_entries[c.game].name);
        EXPECT_STREQ(window->help, "/setup-gamepad");
        // The window keeps its actions as untyped or base pointers, so the slot is cast to read
        // the label, and checked for null before that.
        auto *test = static_cast<TS_WindowAction *>(window->actions[1]);
        ASSERT_NE(test, nullptr);
        EXPECT_STREQ(test->label, "Test");
        EXPECT_TRUE(Shows("Look up/down"));
        EXPECT_TRUE(Shows("Toggle Automap"));
        // The run button is not set to always run here, so its row is present, unlike after a
        // speed of 29.
        EXPECT_TRUE(Shows("Run "));
        EXPECT_EQ(Shows("Jump"), c.jump);
        EXPECT_EQ(Shows("More controls..."), c.more);
        EXPECT_FALSE(Shows("Swap L and R sticks")) << "no controller configured";
        if (c.game == 0)
            Picture("gamepad-none");
        if (c.more) {
            OpenExtraPadButtonsDialog(nullptr, nullptr);
            EXPECT_EQ(TopTitle(), "Additional Gamepad/Joystick buttons");
            EXPECT_TRUE(Shows("Fly center"));
            Picture("gamepad-extra");
            // Closed so that the analog settings open over the configuration window, as they do
            // for the games without this dialog.
            TS_CloseWindow(TS_TopWindow());
        }
        OpenAnalogDialog(nullptr, nullptr);
        EXPECT_EQ(TopTitle(), "Analog Settings");
        EXPECT_TRUE(Shows("Use analog controls"));
        Picture("gamepad-analog");
    }
}

TEST_F(GamepadTest, MainMenuRow_OpensTheWindow)
{
    TS_Button *row = shelltest::FindButton(OpenMainMenu(), "Configure Gamepad/Joystick");
    ASSERT_NE(row, nullptr);
    // Sends the button's signal directly, so the test depends neither on the focus nor on the
    // row's place in the menu.
    TS_Emit(row, "pressed");
    EXPECT_EQ(TopTitle(), CONFIG_TITLE);
}

} // namespace
