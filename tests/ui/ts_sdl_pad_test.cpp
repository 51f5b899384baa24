// The backend's game-controller input: each button's code, the left stick's dead zone and
// direction, held directions repeating on the key repeat's timing (and waking the wait for it),
// what each key mode and a raw hook let through, hot-plug, plain joysticks, and the on-screen
// keyboard's request. Controllers are SDL's virtual ones under the dummy drivers.
#include "ui/ts_sdl.h"

#include "tests/support/screen_harness.h"
#include "ui/ts_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace
{

// Time as the backend sees it while FakeClock is installed. It stands still until a test adds to
// it, which makes the repeat timing exact.
unsigned fake_ticks;
unsigned FakeClock(void)
{
    return fake_ticks;
}
// What the replaced support query answers; the text entry test sets it for each case.
int has_screen_keyboard;
int ScreenKeyboardSupport(void)
{
    return has_screen_keyboard;
}

// SDL's virtual devices, attached and driven with the virtual setters. The mapping SDL gives a
// virtual game controller numbers its buttons as SDL_GameControllerButton does and its axes as
// SDL_GameControllerAxis.
class VirtualDevices
{
  public:
    // The hints are set before the subsystem starts, so that they apply from its start.
    VirtualDevices()
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        // The dummy window never has the keyboard focus, without which SDL drops joystick input.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // SDL counts the starts of a subsystem. This hold keeps the joystick part, and the virtual
        // devices with it, running when the backend gives up its own hold.
        ok_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    // Detach removes one entry from handles_ per call, so the loop ends; going from the back keeps
    // the remaining numbers valid. The subsystem is given back afterwards, and just when the
    // constructor got it.
    ~VirtualDevices()
    {
        while (!handles_.empty())
            Detach(static_cast<int>(handles_.size()) - 1);
        if (ok_)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool ok() const { return ok_; }

    // Attaches a device; returns its number for the setters (attach order).
    int Attach(bool controller)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        // Six axes are two sticks of two axes and two triggers. Fifteen buttons reach up to
        // SDL_CONTROLLER_BUTTON_DPAD_RIGHT, which is 14.
        desc.naxes = controller ? 6 : 2;
        desc.nbuttons = controller ? 15 : 4;
        desc.vendor_id = controller ? 0x045e : 0x1234;
        desc.product_id = controller ? 0x028e : 0x0001;
        desc.name = controller ? "Fenlow Test Pad" : "Fenlow Test Stick";
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        // The setters need an open handle, so it stays open until Detach.
        handles_.push_back(SDL_JoystickOpen(index));
        EXPECT_NE(handles_.back(), nullptr) << SDL_GetError();
        // The number is a position in handles_. Detaching a device moves those attached after it
        // down by one, so their old numbers no longer hold.
        return static_cast<int>(handles_.size()) - 1;
    }
    void Detach(int device)
    {
        SDL_Joystick *handle = handles_[device];
        // SDL's device indexes shift as devices come and go, so the current one is looked up by
        // instance ID. This has to happen before the close, while the handle can still be asked
        // for its ID.
        int index = -1;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == SDL_JoystickInstanceID(handle))
                index = i;
        }
        SDL_JoystickClose(handle);
        handles_.erase(handles_.begin() + device);
        // The index stays -1 when SDL no longer lists the device, and there is nothing to detach.
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
    }
    void Button(int device, int button, bool down)
    {
        // SDL takes a virtual value over at its next joystick update, not at once, so a test has
        // to read the events before it can see an effect.
        SDL_JoystickSetVirtualButton(handles_[device], button, down ? 1 : 0);
    }
    void Axis(int device, int axis, int value)
    {
        SDL_JoystickSetVirtualAxis(handles_[device], axis, static_cast<Sint16>(value));
    }

  private:
    bool ok_ = false;
    std::vector<SDL_Joystick *> handles_;
};

// Every code TS_NextKey gives for what is queued now (bounded).
std::vector<int> Codes()
{
    // A negative key means that nothing is waiting and ends the loop; 0 is skipped, as it stands
    // for no key. The limit of 100 calls keeps a source that does not run dry from hanging the
    // test.
    std::vector<int> codes;
    for (int i = 0; i < 100; ++i) {
        int key = TS_NextKey();
        if (key < 0)
            break;
        if (key > 0)
            codes.push_back(key);
    }
    return codes;
}

using Keys = std::vector<int>;

// Tests drive a virtual controller and compare the exact list of codes that TS_NextKey then gives.
// The devices member comes after screen, so it is built later and destroyed earlier.
class PadInputTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.ok());
        ASSERT_TRUE(devices.ok()) << SDL_GetError();
        ASSERT_EQ(TS_StartPadInput(), 1) << SDL_GetError();
        // The clock is set before it is installed, and the last call drops whatever the start left
        // queued, so a test begins with an empty queue.
        fake_ticks = 1000;
        TS_SetClockForTest(FakeClock);
        Codes();
    }
    void TearDown() override
    {
        // Hook, key mode, clock and keyboard query belong to the backend, not to the fixture, and
        // would carry over into the next test.
        TS_SetRawEventHook(nullptr, nullptr);
        TS_SetKeyMode(TS_KEYS_NORMAL);
        TS_SetClockForTest(nullptr);
        TS_SetScreenKeyboardForTest(nullptr);
        TS_StopPadInput();
    }
    // A press (and release) of a controller button: the codes it gives.
    Keys Press(int device, int button)
    {
        devices.Button(device, button, true);
        // The press has to be read before the release is set. With both set before one update, SDL
        // would see the button unchanged and report nothing.
        Keys codes = Codes();
        devices.Button(device, button, false);
        Keys after = Codes();
        // Codes from the release are joined on, so a key given on release as well as on press
        // fails the comparison.
        codes.insert(codes.end(), after.begin(), after.end());
        return codes;
    }
    Keys Stick(int device, int x, int y)
    {
        // Both axes are set before the codes are read. The stick stays where it is put, so a test
        // that wants a new push the same way must centre it first.
        devices.Axis(device, SDL_CONTROLLER_AXIS_LEFTX, x);
        devices.Axis(device, SDL_CONTROLLER_AXIS_LEFTY, y);
        return Codes();
    }

    fixtures::ScreenHarness screen;
    VirtualDevices devices;
};

TEST_F(PadInputTest, EachButtonGivesItsKey)
{
    int pad = devices.Attach(true);
    // Reading the events lets the backend notice the new controller; the count is checked after
    // that.
    Codes();
    ASSERT_EQ(TS_PadCount(), 1);
    struct Case {
        int button;
        Keys keys;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, {TS_KEY_ENTER}},
        {SDL_CONTROLLER_BUTTON_B, {TS_KEY_ESCAPE}},
        {SDL_CONTROLLER_BUTTON_Y, {TS_PAD_ACTIONS}},
        {SDL_CONTROLLER_BUTTON_START, {TS_KEY_F10}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {TS_KEY_PGUP}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {TS_KEY_PGDN}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {TS_KEY_UP}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {TS_KEY_DOWN}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {TS_KEY_LEFT}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {TS_KEY_RIGHT}},
        {SDL_CONTROLLER_BUTTON_X, {}},
        {SDL_CONTROLLER_BUTTON_BACK, {}},
        {SDL_CONTROLLER_BUTTON_GUIDE, {}},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Press(pad, c.button), c.keys) << "button " << c.button;
        // Without a new key, TS_LastKeyFromPad would still speak of an earlier one, so it is asked
        // just for buttons that give a key.
        if (!c.keys.empty()) {
            EXPECT_EQ(TS_LastKeyFromPad(), 1);
        }
    }
    // A key afterwards is the keyboard's.
    screen.Key(SDL_SCANCODE_RETURN);
    // The keyboard gives the same code as button A, so the source can be told just from
    // TS_LastKeyFromPad.
    EXPECT_EQ(Codes(), Keys{TS_KEY_ENTER});
    EXPECT_EQ(TS_LastKeyFromPad(), 0);
}

TEST_F(PadInputTest, LeftStickPointsAlongItsLargerAxisPastTheDeadZone)
{
    int pad = devices.Attach(true);
    Codes();
    // The limit itself still belongs to the dead zone; one more, in the next line, gives a key.
    EXPECT_EQ(Stick(pad, TS_PAD_DEAD_ZONE, -TS_PAD_DEAD_ZONE), Keys{}) << "inside the dead zone";
    EXPECT_EQ(Stick(pad, TS_PAD_DEAD_ZONE + 1, 0), Keys{TS_KEY_RIGHT});
    EXPECT_EQ(Stick(pad, 32767, 2000), Keys{}) << "further the same way: no new press";
    // At (20000, 30000) the y axis is larger and positive y points down. Turning from right to
    // down gives the new key without a pass through the centre.
    EXPECT_EQ(Stick(pad, 20000, 30000), Keys{TS_KEY_DOWN});
    EXPECT_EQ(Stick(pad, -30000, -20000), Keys{TS_KEY_LEFT});
    // -32768 is the lowest axis value and its positive counterpart does not fit in 16 bits, so the
    // size comparison has to cope with it.
    EXPECT_EQ(Stick(pad, 0, -32768), Keys{TS_KEY_UP});
    EXPECT_EQ(Stick(pad, 0, 0), Keys{});
    EXPECT_EQ(Stick(pad, 0, -32768), Keys{TS_KEY_UP}) << "pushed again after the centre";
    // The right stick and the triggers move nothing.
    Stick(pad, 0, 0);
    devices.Axis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    devices.Axis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    EXPECT_EQ(Codes(), Keys{});
}

TEST_F(PadInputTest, HeldDirectionRepeatsOnTheKeyRepeatTimingUntilReleased)
{
    int pad = devices.Attach(true);
    Codes();
    for (bool stick : {false, true}) {
        SCOPED_TRACE(stick ? "left stick" : "D-pad");
        if (stick)
            devices.Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
        else
            devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
        EXPECT_EQ(Codes(), Keys{TS_KEY_DOWN});
        // One tick short of the delay gives nothing and the next tick gives the first repeat. The
        // same pair of steps below checks the shorter period between later repeats.
        fake_ticks += TS_PAD_REPEAT_DELAY - 1;
        EXPECT_EQ(Codes(), Keys{});
        fake_ticks += 1;
        EXPECT_EQ(Codes(), Keys{TS_KEY_DOWN});
        fake_ticks += TS_PAD_REPEAT_PERIOD - 1;
        EXPECT_EQ(Codes(), Keys{});
        fake_ticks += 1;
        EXPECT_EQ(Codes(), Keys{TS_KEY_DOWN});
        // A late pass gives one repeat, not the ones it missed.
        fake_ticks += 10 * TS_PAD_REPEAT_PERIOD;
        EXPECT_EQ(Codes(), Keys{TS_KEY_DOWN});

        if (stick)
            devices.Axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
        else
            devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
        Codes();
        // A full delay after the release would be enough for a repeat if the direction were still
        // taken as held.
        fake_ticks += TS_PAD_REPEAT_DELAY;
        EXPECT_EQ(Codes(), Keys{}) << "released";
    }
}

TEST_F(PadInputTest, WaitEndsForTheNextRepeatOfAHeldDirection)
{
    int pad = devices.Attach(true);
    // Done before the press, so that the press and its repeat are measured on the same clock.
    TS_SetClockForTest(nullptr); // the wait's own timing is real
    Codes();
    devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(Codes(), Keys{TS_KEY_UP});
    auto start = std::chrono::steady_clock::now();
    // Bounded by a time-out well beyond the repeat delay, so a wait that ignores it ends too.
    TS_WaitForEvent(5000);
    auto waited = std::chrono::steady_clock::now() - start;
    // The limit lies well below the time-out of 5000, so passing it shows that something other
    // than the time-out ended the wait.
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    int repeats = 0;
    // The wait may end for another event before the repeat is due, so the codes are read up to ten
    // times with short waits between.
    for (int i = 0; i < 10 && repeats == 0; ++i) {
        Keys codes = Codes();
        repeats = static_cast<int>(codes.size());
        if (repeats == 0)
            TS_WaitForEvent(100);
    }
    EXPECT_GE(repeats, 1);
    devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, false);
    Codes();
}

TEST_F(PadInputTest, KeyModesLetThroughOnlyWhatTheKeyboardWould)
{
    int pad = devices.Attach(true);
    Codes();
    // Text entry keeps Enter and Escape; directions, the actions button and Start give nothing.
    TS_SetKeyMode(TS_KEYS_TEXT);
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_A), Keys{TS_KEY_ENTER});
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_B), Keys{TS_KEY_ESCAPE});
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT), Keys{});
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_Y), Keys{});
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_START), Keys{});
    // A key capture: only Escape, which cancels it.
    TS_SetKeyMode(TS_KEYS_RAW);
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_A), Keys{});
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT), Keys{});
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_B), Keys{TS_KEY_ESCAPE});
    // A direction held when text entry starts stops repeating.
    TS_SetKeyMode(TS_KEYS_NORMAL);
    // The button stays down through both mode changes. Neither the delay passed in text mode nor
    // the one after it brings a repeat, so the mode change has ended the hold for good.
    devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(Codes(), Keys{TS_KEY_LEFT});
    TS_SetKeyMode(TS_KEYS_TEXT);
    fake_ticks += TS_PAD_REPEAT_DELAY;
    EXPECT_EQ(Codes(), Keys{});
    TS_SetKeyMode(TS_KEYS_NORMAL);
    fake_ticks += TS_PAD_REPEAT_DELAY;
    EXPECT_EQ(Codes(), Keys{}) << "the repeat does not come back";
    devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    Codes();
}

int hook_calls;
// Counts the events it is shown and returns 0 for them. The controller gives no keys while it is
// installed, even so.
int PassEverything(SDL_Event *, void *)
{
    ++hook_calls;
    return 0;
}

TEST_F(PadInputTest, RawHookOwnsTheDevicesAndControllersDriveAgainAfterIt)
{
    int pad = devices.Attach(true);
    Codes();
    devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(Codes(), Keys{TS_KEY_RIGHT});

    hook_calls = 0;
    // Installed while the D-pad is held: the hold must end here, as the release below happens
    // under the hook and gives the backend no key.
    TS_SetRawEventHook(PassEverything, nullptr);
    fake_ticks += TS_PAD_REPEAT_DELAY;
    EXPECT_EQ(Codes(), Keys{}) << "the held direction stopped";
    devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_A), Keys{});
    // The stick is left pushed to the right on purpose, for the check after the hook is gone.
    EXPECT_EQ(Stick(pad, 32767, 0), Keys{});
    EXPECT_GT(hook_calls, 0) << "the hook saw the events";
    // Capture windows turn the devices' events off when they end.
    SDL_JoystickEventState(SDL_DISABLE);
    SDL_GameControllerEventState(SDL_DISABLE);
    TS_SetRawEventHook(nullptr, nullptr);
    Codes();

    // The stick is still where it was pushed under the hook, so this is no new push. Turning it
    // down is one, and gives a key.
    EXPECT_EQ(Stick(pad, 32767, 0), Keys{}) << "a stick pushed during the hook moves nothing";
    EXPECT_EQ(Stick(pad, 0, 32767), Keys{TS_KEY_DOWN});
    EXPECT_EQ(Press(pad, SDL_CONTROLLER_BUTTON_A), Keys{TS_KEY_ENTER});
    Stick(pad, 0, 0);
}

TEST_F(PadInputTest, ControllersAttachedOrRemovedMeanwhileStartOrStopDriving)
{
    int stick = devices.Attach(false);
    Codes();
    EXPECT_EQ(TS_PadCount(), 0) << "a plain joystick drives nothing";
    // The joystick stays attached with its button and axis held, so the checks that follow also
    // show that it does not disturb the controller.
    devices.Button(stick, 0, true);
    devices.Axis(stick, 0, 32767);
    EXPECT_EQ(Codes(), Keys{});

    int pad = devices.Attach(true);
    Codes();
    EXPECT_EQ(TS_PadCount(), 1);
    devices.Button(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(Codes(), Keys{TS_KEY_UP});

    // Detached with the D-pad still down: no release comes from the test, so the removal itself
    // has to end the hold.
    devices.Detach(pad);
    Codes();
    EXPECT_EQ(TS_PadCount(), 0);
    fake_ticks += TS_PAD_REPEAT_DELAY;
    EXPECT_EQ(Codes(), Keys{}) << "a removed controller's direction stops";

    // The controller was the last entry in handles_, so the joystick kept its number and the new
    // device takes the freed one.
    int again = devices.Attach(true);
    Codes();
    EXPECT_EQ(TS_PadCount(), 1);
    EXPECT_EQ(Press(again, SDL_CONTROLLER_BUTTON_B), Keys{TS_KEY_ESCAPE});
}

TEST_F(PadInputTest, StopGivesTheSubsystemBackAndScreenCloseStops)
{
    devices.Attach(true);
    Codes();
    TS_StopPadInput();
    EXPECT_EQ(TS_PadCount(), 0);
    // The fixture holds just the joystick subsystem, so the controller subsystem is off as soon as
    // the backend lets go of it.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    ASSERT_EQ(TS_StartPadInput(), 1);
    EXPECT_EQ(TS_PadCount(), 1) << "the attached controller is found at the start";
    // SDL counts starts, so a second hold would survive the single release in TS_ScreenClose, and
    // the check for 0 after it would fail.
    ASSERT_EQ(TS_StartPadInput(), 1) << "a second start holds nothing more";
    TS_ScreenClose();
    EXPECT_EQ(TS_PadCount(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    // Opens the screen again, so the fixture is torn down with an open screen as in the other
    // tests.
    ASSERT_EQ(TS_ScreenOpen(), 1);
}

TEST_F(PadInputTest, ScreenKeyboardIsAskedForOnlyWhenAControllerStartsTextEntry)
{
    int pad = devices.Attach(true);
    Codes();
    TS_SetScreenKeyboardForTest(ScreenKeyboardSupport);
    struct Case {
        int support;
        bool by_pad;
        int asked;
    };
    // Both conditions are needed: support for an on-screen keyboard, and a controller as the
    // source of the last key. Two of the cases each lack one of them.
    for (Case c : {Case{1, true, 1}, Case{1, false, 0}, Case{0, true, 0}}) {
        has_screen_keyboard = c.support;
        // The key must come before the mode change, because its source decides whether the
        // keyboard is asked for.
        if (c.by_pad) {
            Press(pad, SDL_CONTROLLER_BUTTON_A);
        } else {
            screen.Key(SDL_SCANCODE_RETURN);
            Codes();
        }
        TS_SetKeyMode(TS_KEYS_TEXT);
        EXPECT_EQ(TS_ScreenKeyboardAsked(), c.asked) << c.support << c.by_pad;
        // Text input starts in all three cases, whether or not the on-screen keyboard is asked
        // for. Leaving text mode clears the request, so the next case starts from 0.
        EXPECT_TRUE(SDL_IsTextInputActive());
        TS_SetKeyMode(TS_KEYS_NORMAL);
        EXPECT_EQ(TS_ScreenKeyboardAsked(), 0);
    }
}

} // namespace
