// The setup driven by a game controller alone, as a player on a couch would: through the main
// menu, the sound window and its music device, the multiplayer configuration and the quit
// prompt's save; the actions window of the Y button, with a binding field's "Clear"; a button
// capture, an axis calibration and the device choice, which keep the controller's presses to
// themselves; and controllers plugged in and out while a window is open. The devices are SDL's
// virtual ones under the dummy drivers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/m_misc.h"
#include "setup/keyinput.h"
#include "setup/mouseinput.h"
#include "setup/padaxis.h"
#include "setup/padbutton.h"
#include "tests/setup/dialog_fixture.h"
#include "tests/setup/pad_fixture.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "ui/ts_inputbox.h"
#include "ui/ts_padactions.h"
#include "ui/ts_radiobutton.h"
#include "ui/ts_sdl.h"

namespace
{

using dialogtest::IntSetting;
using dialogtest::StringSetting;
using shelltest::FindButton;

// The music device that the sound window's "Native MIDI" stores.
constexpr int NATIVE_MIDI = 8;
using ::testing::HasSubstr;

const char *const midi_outputs[] = {"Fenlow Synth", "Second Synth"};

unsigned fake_ticks;
unsigned FakeClock(void)
{
    return fake_ticks;
}

class PadNavigationTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.ok());
        ASSERT_TRUE(pads.ok()) << SDL_GetError();
        shelltest::ResetShell();
        ResetGamepadForTest();
        ASSERT_EQ(TS_StartPadInput(), 1) << SDL_GetError();
    }
    void TearDown() override
    {
        TS_SetClockForTest(nullptr);
        shelltest::ResetShell();
        ResetGamepadForTest();
        TS_StopPadInput();
    }
    // The main menu of a game chosen and configured beside a program in the test's folder.
    TS_Window *Start(const char *game)
    {
        program = dir.path() + "/fenlow-setup";
        shelltest::SetArguments({program.c_str(), "-game", game});
        M_RecordExeDirectory();
        SelectGame(ContinueSetup);
        TS_DrawDesktop();
        return TS_TopWindow();
    }
    // Attaches a game controller and runs a pass, in which the main loop opens it.
    int AttachPad()
    {
        int index = pads.Attach(padtest::FullController());
        fixtures::Pump();
        return index;
    }
    // The variables of Vorn bound as the shell binds them, for windows made by the test.
    static void BindVorn()
    {
        shelltest::ChooseGame(0);
        BindGameVariables();
    }
    static TS_Widget *Focused()
    {
        TS_Window *top = TS_TopWindow();
        return top != nullptr ? TS_TableFocusedLeaf(top) : nullptr;
    }
    static std::string TopTitle()
    {
        TS_Window *top = TS_TopWindow();
        return top != nullptr && top->title != nullptr ? top->title : "";
    }
    // Presses the D-pad's down (or another direction) until target is selected; false when it
    // is not reached within a window's worth of rows.
    bool MoveTo(int pad, TS_Widget *target, int button = SDL_CONTROLLER_BUTTON_DPAD_DOWN)
    {
        for (int i = 0; i < 40 && Focused() != target; ++i)
            pads.Press(pad, button);
        return Focused() == target;
    }
    static TS_RadioButton *Radio(TS_Window *window, const char *label)
    {
        TS_RadioButton *probe = TS_NewRadioButton("", nullptr, 0);
        const TS_WidgetOps *ops = shelltest::OpsOf(probe);
        for (TS_RadioButton *radio : shelltest::FindAll<TS_RadioButton>(window, ops)) {
            if (std::string(radio->label) == label)
                return radio;
        }
        return nullptr;
    }
    // The value saved for a variable in a configuration file's text, or "" when it is absent.
    static std::string Saved(const std::string &text, const std::string &name)
    {
        size_t at = text.find("\n" + name + " ");
        if (at == std::string::npos)
            return "";
        size_t start = text.find_first_not_of(' ', at + 1 + name.size());
        return text.substr(start, text.find('\n', start) - start);
    }

    fixtures::ScreenHarness screen;
    padtest::VirtualPads pads;
    fixtures::TempDir dir;
    std::string program;
};

TEST_F(PadNavigationTest, ByControllerAlone_SoundMusicDeviceMultiplayerAndQuitSaving)
{
    PL_SetMidiOutputsForTest(midi_outputs, 2);
    int pad = AttachPad();
    TS_Window *menu = Start("vorn");
    ASSERT_EQ(TopTitle(), "Main Menu");

    // The sound window, and Native MIDI on its second device.
    ASSERT_TRUE(MoveTo(pad, FindButton(menu, "Configure Sound")));
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(TopTitle(), "Sound configuration");
    TS_Window *sound = TS_TopWindow();
    ASSERT_TRUE(MoveTo(pad, Radio(sound, "Native MIDI")));
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(IntSetting("snd_musicdevice"), NATIVE_MIDI);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN); // the device list shown under it
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_NE(TS_TopWindow(), sound) << "the list of devices is open";
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(TS_TopWindow(), sound);
    EXPECT_EQ(StringSetting("winmm_midi_device"), "Second Synth");
    pads.Press(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(TS_TopWindow(), menu);

    // The multiplayer configuration, and back.
    ASSERT_TRUE(MoveTo(pad, FindButton(menu, "Multiplayer Configuration")));
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(TopTitle(), "Multiplayer Configuration");
    pads.Press(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(TS_TopWindow(), menu);

    // B is the menu's Quit; A on "Yes" saves and ends the program.
    pads.Press(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(shelltest::FirstLabelText(TS_TopWindow()), "Exiting setup.\nSave settings?");
#if FENLOW_TESTS_POSIX
    // The files the ended child wrote are read here: a forked child shares the test's folder.
    EXPECT_EXIT(pads.Press(pad, SDL_CONTROLLER_BUTTON_A), ::testing::ExitedWithCode(0), "");
    std::string main_file = fixtures::ReadTextFile(dir.file("default.cfg"));
    std::string extra_file = fixtures::ReadTextFile(dir.file("fenlow-vorn.cfg"));
    EXPECT_EQ(Saved(main_file, "snd_musicdevice"), std::to_string(NATIVE_MIDI)) << main_file;
    EXPECT_EQ(Saved(extra_file, "winmm_midi_device"), "\"Second Synth\"") << extra_file;
#endif
}

TEST_F(PadNavigationTest, Y_ListsTheTopWindowsActionsAndPressesTheChosenOne)
{
    int pad = AttachPad();
    TS_Window *menu = Start("vorn");
    pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
    TS_Window *actions = TS_PadActionsWindow();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(TS_TopWindow(), actions);
    EXPECT_EQ(shelltest::ButtonLabels(actions),
              (std::vector<std::string>{"Quit", "Warp", "Select", "Help"}));
    // For a person to look at, when FENLOW_SAVE_SCREENS names a folder.
    if (const char *folder = getenv("FENLOW_SAVE_SCREENS")) {
        TS_DrawDesktop();
        EXPECT_TRUE(screen.SaveImage(std::string(folder) + "/pad_menu_actions.bmp"));
    }
    // Y again closes it; Y, Down and A press "Warp".
    pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
    EXPECT_EQ(TS_TopWindow(), menu);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(TopTitle(), "Level Warp");
    EXPECT_EQ(TS_PadActionsWindow(), nullptr);
    // Start presses the window's F10 action (here one that counts, in place of the launch).
    int launched = 0;
    TS_WindowAction *go = TS_NewAction(TS_KEY_F10, "Warp");
    TS_Connect(go, "pressed", fixtures::CountCall, &launched);
    TS_WindowSetAction(TS_TopWindow(), 2, go);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(launched, 1);
}

TEST_F(PadNavigationTest, Y_ClearsTheFocusedKeyBindingAndTheClearedKeyIsSaved)
{
    int pad = AttachPad();
    TS_Window *menu = Start("vorn");
    ASSERT_TRUE(MoveTo(pad, FindButton(menu, "Configure Keyboard")));
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(TopTitle(), "Keyboard configuration");
    TS_Window *keyboard = TS_TopWindow();
    KeyBindingField *fire = nullptr;
    for (KeyBindingField *field : shelltest::FindAll<KeyBindingField>(
             keyboard, shelltest::OpsOf(NewKeyBindingField(&key_fire)))) {
        if (field->variable == &key_fire)
            fire = field;
    }
    ASSERT_TRUE(MoveTo(pad, fire));
    ASSERT_NE(key_fire, 0);

    pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
    TS_Window *actions = TS_PadActionsWindow();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(shelltest::ButtonLabels(actions),
              (std::vector<std::string>{"Close", "Test", "Select", "Clear", "Help"}));
    if (const char *folder = getenv("FENLOW_SAVE_SCREENS")) {
        TS_DrawDesktop();
        EXPECT_TRUE(screen.SaveImage(std::string(folder) + "/pad_binding_actions.bmp"));
    }
    ASSERT_TRUE(MoveTo(pad, FindButton(actions, "Clear")));
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(TS_TopWindow(), keyboard);
    EXPECT_EQ(Focused(), fire);
    EXPECT_EQ(key_fire, 0);

    // Back to the menu, Quit, and "Yes" saves the binding as no key.
    pads.Press(pad, SDL_CONTROLLER_BUTTON_B);
    ASSERT_EQ(TS_TopWindow(), menu);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_B);
#if FENLOW_TESTS_POSIX
    EXPECT_EXIT(pads.Press(pad, SDL_CONTROLLER_BUTTON_A), ::testing::ExitedWithCode(0), "");
    std::string main_file = fixtures::ReadTextFile(dir.file("default.cfg"));
    EXPECT_EQ(Saved(main_file, "key_fire"), "0") << main_file;
#endif
}

TEST_F(PadNavigationTest, Y_OffersClearOnEveryBindingFieldKind)
{
    int pad = AttachPad();
    BindVorn();
    use_gamepad = 1;
    struct Case {
        const char *kind;
        TS_Widget *(*make)(int *variable);
        int none;
    };
    const Case cases[] = {
        {"key", [](int *v) -> TS_Widget * { return NewKeyBindingField(v); }, 0},
        {"mouse button", [](int *v) -> TS_Widget * { return NewMouseButtonField(v); }, -1},
        {"gamepad button", [](int *v) -> TS_Widget * { return NewPadButtonField(v); }, -1},
        {"gamepad axis",
         [](int *v) -> TS_Widget * {
             return NewPadAxisField(v, &joystick_x_invert, &joystick_x_dead_zone, 0);
         },
         -1},
    };
    for (const Case &c : cases) {
        int variable = 2;
        TS_Window *window = TS_NewWindow("Fields");
        TS_TableAdd(window, c.make(&variable));
        TS_DrawDesktop();
        pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
        ASSERT_NE(TS_PadActionsWindow(), nullptr) << c.kind;
        TS_Button *clear = FindButton(TS_PadActionsWindow(), "Clear");
        ASSERT_TRUE(MoveTo(pad, clear)) << c.kind;
        pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
        EXPECT_EQ(variable, c.none) << c.kind;
        EXPECT_EQ(TS_TopWindow(), window) << c.kind;
        fixtures::CloseAllWindows();
    }
    // A text box is cleared the same way; a number box has nothing to clear.
    char *text = M_DupString("Enquiring Acolyte");
    int number = 7;
    TS_Window *boxes = TS_NewWindow("Boxes");
    TS_TableAddMany(boxes, TS_NewStringInput(&text, 20), TS_NewIntInput(&number, 5));
    TS_DrawDesktop();
    pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
    ASSERT_NE(TS_PadActionsWindow(), nullptr);
    ASSERT_TRUE(MoveTo(pad, FindButton(TS_PadActionsWindow(), "Clear")));
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(TS_TopWindow(), boxes);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
    ASSERT_NE(TS_PadActionsWindow(), nullptr);
    EXPECT_EQ(FindButton(TS_PadActionsWindow(), "Clear"), nullptr) << "a number box";
    fixtures::CloseAllWindows();
    free(text);
    // A window whose focused widget has no extra action lists none.
    TS_Window *window = TS_NewWindow("Buttons");
    TS_TableAdd(window, TS_NewButton("Plain"));
    TS_DrawDesktop();
    pads.Press(pad, SDL_CONTROLLER_BUTTON_Y);
    ASSERT_NE(TS_PadActionsWindow(), nullptr);
    EXPECT_EQ(shelltest::ButtonLabels(TS_PadActionsWindow()),
              (std::vector<std::string>{"Close", "Select"}));
}

TEST_F(PadNavigationTest, ButtonCapture_KeepsTheControllersPressAndNavigationResumesAfter)
{
    int pad = AttachPad();
    BindVorn();
    padtest::ConfigureDevice(pad, true);
    gamepad_type = 1;
    for (int *variable : virtual_button_vars)
        *variable = -1;

    TS_Window *window = TS_NewWindow("Buttons");
    PadButtonField *fire = NewPadButtonField(&joyb_fire);
    PadButtonField *use = NewPadButtonField(&joyb_use);
    TS_TableAddMany(window, fire, use);
    TS_DrawDesktop();
    ASSERT_EQ(Focused(), fire);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(TopTitle(), "") << "the capture's message is open";
    ASSERT_NE(TS_TopWindow(), window);

    // The D-pad press is the new button, not a move; B would have been too.
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(TS_TopWindow(), window);
    EXPECT_EQ(Focused(), fire);
    ASSERT_GE(joyb_fire, 0);
    EXPECT_EQ(joystick_physical_button[joyb_fire], SDL_CONTROLLER_BUTTON_DPAD_DOWN);

    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(Focused(), use) << "the controller drives again";
}

TEST_F(PadNavigationTest, Calibration_LeavesTheControllerOutUntilItEnds)
{
    int pad = AttachPad();
    int stick = pads.Attach({"Fenlow Stick", false, 4, 12, 1});
    BindVorn();
    padtest::ConfigureDevice(stick, false);

    TS_Window *window = TS_NewWindow("Axes");
    TS_TableAdd(window,
                NewPadAxisField(&joystick_y_axis, &joystick_y_invert, &joystick_y_dead_zone, 1));
    TS_DrawDesktop();
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(TopTitle(), "Gamepad/Joystick calibration");
    TS_Window *calibration = TS_TopWindow();

    EXPECT_EQ(shelltest::FirstLabelText(calibration),
              "Center the D-pad or joystick,\nand press a button.")
        << "the A that opened it is no press of the calibration";
    pads.Press(stick, 0); // centred
    ASSERT_EQ(shelltest::FirstLabelText(calibration),
              "Push the D-pad or joystick up,\nand press the button.");

    // Neither B (the window's Abort key), nor A, nor the stick reach it as keys.
    pads.Press(pad, SDL_CONTROLLER_BUTTON_B);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    fixtures::Pump();
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
    fixtures::Pump();
    EXPECT_EQ(TS_TopWindow(), calibration);
    EXPECT_EQ(shelltest::FirstLabelText(calibration),
              "Push the D-pad or joystick up,\nand press the button.");

    // The calibrated joystick goes on as before: up, then down.
    pads.SetAxis(stick, 1, -30000);
    pads.Press(stick, 0);
    pads.SetAxis(stick, 1, 30000);
    pads.Press(stick, 0);
    pads.SetAxis(stick, 1, 0);
    ASSERT_EQ(TS_TopWindow(), window);
    EXPECT_EQ(joystick_y_axis, 1);

    pads.Press(pad, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(TS_WindowCount(), 0) << "B closes the window again";
}

TEST_F(PadNavigationTest, DeviceChoice_TakesTheControllersPressAsTheChoiceAndNeverAsAKey)
{
    int pad = AttachPad();
    BindVorn();
    OpenGamepadDialog();
    TS_DrawDesktop();
    ASSERT_EQ(TopTitle(), "Gamepad/Joystick configuration");
    const std::string name = SDL_JoystickNameForIndex(pad);
    // The rebuilt window's focus is on its "Controller" button; a Down would have moved it on
    // to the axes, an Enter would have opened the choice again.
    auto expect_rebuilt = [&](const char *press) {
        EXPECT_EQ(TopTitle(), "Gamepad/Joystick configuration") << press;
        EXPECT_EQ(TS_WindowCount(), 1) << press;
        EXPECT_EQ(use_gamepad, 1) << press;
        EXPECT_EQ(joystick_index, pad) << press;
        EXPECT_EQ(Focused(), FindButton(TS_TopWindow(), name)) << press;
    };

    // The window itself is driven like any other, although it follows the devices.
    TS_Widget *controller = Focused();
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_NE(Focused(), controller);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    ASSERT_EQ(Focused(), controller);

    // A presses "Controller"; that press is used up and chooses no device.
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(TopTitle(), "Gamepad/Joystick calibration");
    TS_Window *choice = TS_TopWindow();
    EXPECT_EQ(use_joystick, 0);
    // The stick neither chooses nor moves anything.
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    fixtures::Pump();
    pads.SetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
    fixtures::Pump();
    ASSERT_EQ(TS_TopWindow(), choice);
    EXPECT_EQ(shelltest::FirstLabelText(choice),
              "Center the D-pad or joystick,\nand press a button.");
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    expect_rebuilt("D-pad down");

    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(TopTitle(), "Gamepad/Joystick calibration") << "navigation is back";
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    expect_rebuilt("A");
}

TEST_F(PadNavigationTest, ControllersPluggedInAndOutDuringAWindowStartAndStopDriving)
{
    TS_Window *menu = Start("vorn");
    TS_Widget *first = Focused();
    int stick = pads.Attach({"Fenlow Stick", false, 2, 4, 1});
    pads.Press(stick, 0);
    pads.SetHat(stick, 0, SDL_HAT_DOWN);
    fixtures::Pump();
    EXPECT_EQ(Focused(), first) << "a plain joystick drives nothing";
    EXPECT_EQ(TS_PadCount(), 0);

    int pad = AttachPad();
    fixtures::Pump();
    EXPECT_EQ(TS_PadCount(), 1);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_NE(Focused(), first);
    pads.Press(pad, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(TopTitle(), "Sound configuration");

    // Unplugged while a direction is held: nothing more moves, and the keyboard still works.
    TS_Widget *before = Focused();
    pads.SetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    fixtures::Pump();
    TS_Widget *moved = Focused();
    EXPECT_NE(moved, before);
    fake_ticks = SDL_GetTicks();
    TS_SetClockForTest(FakeClock);
    ASSERT_EQ(SDL_JoystickDetachVirtual(pad), 0) << SDL_GetError();
    fixtures::Pump();
    EXPECT_EQ(TS_PadCount(), 0);
    fake_ticks += TS_PAD_REPEAT_DELAY;
    fixtures::Pump();
    TS_SetClockForTest(nullptr);
    EXPECT_EQ(Focused(), moved);
    screen.Key(SDL_SCANCODE_ESCAPE);
    fixtures::Pump();
    EXPECT_EQ(TS_TopWindow(), menu);
}

} // namespace
