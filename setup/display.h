// display: how the game draws its screen. Owns the display variables of both configuration files
// (usegamma in the main file, the rest in the extra file), the "Display Configuration" window
// with its window size list and the "Advanced display options" window, and the passing of the
// player's video driver to SDL before the setup's own screen opens.
#pragma once

struct TS_Widget;

// One window size of the size lists. The lists end with a {0, 0} entry.
struct WindowSize {
    int width;
    int height;
};

// Binds every display variable for current_mission. Called once by BindGameVariables.
void BindDisplaySettings(void);

// Puts "SDL_VIDEODRIVER=" followed by the video_driver setting into the process environment,
// unless the environment held SDL_VIDEODRIVER when this was first called (the user's own choice
// wins), the setting is empty, or it names a driver that shows no window
// (VideoDriverShowsAWindow), which is ignored with a line on standard error. Called by the shell
// just before the screen opens.
void ApplyVideoDriverSetting(void);

// 0 when the SDL driver list drivers (names separated by commas, letter case aside) holds one
// that shows no window: "dummy", "offscreen" or "evdev" (the dummy driver with console input);
// else 1. The list is fixed: SDL2 names its drivers (SDL_GetVideoDriver) but has no call that
// tells whether a driver shows its windows, so a driver that it may add later is let through.
int VideoDriverShowsAWindow(const char *drivers);

// Opens the "Display Configuration" window on top of the desktop. The "pressed" callback of the
// main menu's "Configure Display" button; both arguments are unused.
void OpenDisplayDialog(TS_Widget *widget, void *user_data);

// Opens the "Advanced display options" window over the display window; user_data is that
// window's size table (a TS_Table *), which its aspect box rebuilds.
void OpenAdvancedDisplayDialog(TS_Widget *widget, void *user_data);

// Refills the size table (user_data, a TS_Table *) from the list that aspect_ratio_correct
// chooses, with one more entry holding the current size when no entry has window_width. Also the
// "changed" callback of the aspect box; widget is unused.
void FillWindowSizeTable(TS_Widget *widget, void *user_data);

// The "selected" callback of each size button: user_data is its WindowSize, copied into
// window_width and window_height.
void OnWindowSizeSelected(TS_Widget *widget, void *user_data);

// Test support: forgets whether SDL_VIDEODRIVER was seen, so that the next
// ApplyVideoDriverSetting looks again, and gives every display variable its default.
void ResetDisplaySettingsForTest(void);
