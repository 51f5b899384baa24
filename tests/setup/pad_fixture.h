// Shared set-up of the gamepad tests: SDL's virtual joysticks, attached with a name, counts and
// (for game controllers) the buttons and axes their mapping offers, driven with the virtual
// setters; the screen open on the dummy driver; and every gamepad and control variable back at
// its default between tests.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/m_controls.h"
#include "core/m_misc.h"
#include "setup/binding.h"
#include "setup/gamepad.h"
#include "tests/setup/shell_fixture.h"
#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_desktop.h"

namespace padtest
{

// Configures the device at index as a device choice would record it: its GUID and index, the
// joystick on, in controller mode or not.
inline void ConfigureDevice(int index, bool controller)
{
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof(guid));
    free(joystick_guid);
    joystick_guid = M_DupString(guid);
    joystick_index = index;
    use_joystick = 1;
    use_gamepad = controller ? 1 : 0;
}

// A device to attach. Vendor and product must be non-zero for SDL to find a game controller's
// mapping by its GUID; the masks choose what that mapping offers (0: everything).
struct PadDevice {
    const char *name;
    bool controller;
    int axes, buttons, hats;
    Uint16 vendor = 0x2b4d, product = 0x0001;
    Uint32 button_mask = 0, axis_mask = 0;
};

// Full buttons and sticks, with the vendor and product of a pad SDL types as 1.
inline PadDevice FullController(const char *name = "Fenlow Test Pad")
{
    return {name, true, 6, 15, 0, 0x045e, 0x028e, 0, 0};
}

// Holds the joystick subsystem for its lifetime, so the devices it attaches stay while the code
// under test starts and stops the joystick and game-controller subsystems itself.
class VirtualPads
{
  public:
    VirtualPads()
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        // The dummy driver's window never has the keyboard focus, without which SDL drops
        // joystick input.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ok_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    ~VirtualPads()
    {
        DetachAll();
        if (ok_)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    VirtualPads(const VirtualPads &) = delete;
    VirtualPads &operator=(const VirtualPads &) = delete;

    bool ok() const { return ok_; }

    // True when this fixture's own start is the only hold left on the joystick and controller
    // subsystems: giving it back stops them. Detaches every device first (the stop would remove
    // them anyway); the hold is taken again afterwards.
    bool OnlyOwnHoldRemains()
    {
        DetachAll();
        bool held = SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        bool stopped = SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
        ok_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        return held && stopped;
    }

    // Attaches the device and opens a handle for the setters; returns its device index.
    int Attach(const PadDevice &device)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type =
            device.controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = static_cast<Uint16>(device.axes);
        desc.nbuttons = static_cast<Uint16>(device.buttons);
        desc.nhats = static_cast<Uint16>(device.hats);
        desc.vendor_id = device.vendor;
        desc.product_id = device.product;
        desc.button_mask = device.button_mask;
        desc.axis_mask = device.axis_mask;
        desc.name = device.name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick *handle = SDL_JoystickOpen(index);
        EXPECT_NE(handle, nullptr) << SDL_GetError();
        handles_.push_back(handle);
        return index;
    }

    SDL_Joystick *Handle(int index) { return SDL_JoystickFromInstanceID(InstanceId(index)); }
    SDL_JoystickID InstanceId(int index) { return SDL_JoystickGetDeviceInstanceID(index); }

    // Each setter changes the state; the events come with the next pump of the main loop.
    void SetButton(int index, int button, bool down)
    {
        SDL_JoystickSetVirtualButton(Handle(index), button, down ? 1 : 0);
    }
    void SetAxis(int index, int axis, int value)
    {
        SDL_JoystickSetVirtualAxis(Handle(index), axis, static_cast<Sint16>(value));
    }
    void SetHat(int index, int hat, Uint8 value)
    {
        SDL_JoystickSetVirtualHat(Handle(index), hat, value);
    }

    // Presses and releases a button, running main-loop passes after each. The release is read
    // into the device state even when the press ended a capture that turned joystick events
    // off (the main loop then stops updating the devices), so that the next press is one.
    void Press(int index, int button)
    {
        SetButton(index, button, true);
        fixtures::Pump();
        SetButton(index, button, false);
        SDL_JoystickUpdate();
        fixtures::Pump();
    }

  private:
    void DetachAll()
    {
        for (SDL_Joystick *handle : handles_)
            SDL_JoystickClose(handle);
        handles_.clear();
        while (SDL_NumJoysticks() > 0 && SDL_JoystickIsVirtual(SDL_NumJoysticks() - 1))
            SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
    }

    bool ok_ = false;
    std::vector<SDL_Joystick *> handles_;
};

// A test with the screen open, a game chosen and bound, and no gamepad configured.
class PadTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.ok());
        ASSERT_TRUE(pads.ok()) << SDL_GetError();
        Reset();
        Bind(0);
    }
    void TearDown() override { Reset(); }

    // Chooses the game (index into game_entries) and binds its variables as the shell does.
    static void Bind(int game)
    {
        shelltest::ChooseGame(game);
        BindGameVariables();
    }
    static void Reset()
    {
        shelltest::ResetShell();
        ResetGamepadForTest();
    }

    static void Configure(int index, bool controller) { ConfigureDevice(index, controller); }

    // The text of the top window's label, or "" when it has none.
    static std::string TopText() { return shelltest::FirstLabelText(TS_TopWindow()); }
    static std::string TopTitle()
    {
        TS_Window *top = TS_TopWindow();
        return top != nullptr && top->title != nullptr ? top->title : "";
    }

    fixtures::ScreenHarness screen;
    VirtualPads pads;
};

} // namespace padtest
