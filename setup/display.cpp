// display: the display settings, the two display windows and the video driver hand-over.
#include "setup/display.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/m_config.h"
#include "core/m_misc.h"
#include "platform/platform.h"
#include "setup/mode.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_conditional.h"
#include "ui/ts_radiobutton.h"
#include "ui/ts_separator.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

namespace
{

// The configuration code and the widgets are given the addresses of these variables, so a choice
// in a window is at once the value to be saved. The defaults are repeated in
// ResetDisplaySettingsForTest and must be changed in both places.
int video_display = 0;
int aspect_ratio_correct = 1;
int integer_scaling = 0;
int smooth_pixel_scaling = 1;
int fullscreen = 1;
int fullscreen_width = 0;
int fullscreen_height = 0;
int window_width = 800;
int window_height = 600;
int startup_delay = 1000;
char *video_driver = nullptr;    // heap string, "" once bound
char *window_position = nullptr; // heap string, "" once bound
int usegamma = 0;
int png_screenshots = 1;
int vga_porch_flash = 0;
int force_software_renderer = 0;
int max_scaling_buffer_pixels = 16000000;
int show_envorn = 0;
int show_diskicon = 1;
int graphical_startup = 0;

// Sizes whose pixels come out square once the game stretches 320 x 200 to 4:3, and sizes for
// square pixels as they are. 1024 x 800 is the engine's own choice, not 1024 x 768.
WindowSize corrected_aspect_sizes[] = {
    {640, 480},   {800, 600},   {960, 720},   {1024, 800},  {1280, 960},
    {1600, 1200}, {1920, 1440}, {2560, 1920}, {3200, 2400}, {0, 0},
};
// As in the list above, an entry of width 0 ends the list; FillWindowSizeTable stops there and
// needs no count.
WindowSize square_pixel_sizes[] = {
    {640, 400},   {960, 600},   {1280, 800},  {1600, 1000},
    {1920, 1200}, {2560, 1600}, {3200, 2000}, {0, 0},
};

// The size last shown because it matched no list entry; the buttons refer to it for the run.
WindowSize custom_size = {0, 0};

// ApplyVideoDriverSetting's once-only look at the environment.
bool video_driver_first_call = true;
bool video_driver_from_environment = false;

// True when current_mission is one of the three games given.
bool IsGame(GameMission a, GameMission b, GameMission c)
{
    return current_mission == a || current_mission == b || current_mission == c;
}

// Decides both whether the setting is bound and whether the advanced window offers its box, so the
// two cannot disagree.
bool ShowsEnvornBox()
{
    return IsGame(vorn, brevane, pellox);
}

bool ShowsGraphicalStartupBox()
{
    return IsGame(brevane, quolm, pellox);
}

// Adds one "800x600" style button. The button keeps the size pointer for its callback, so size
// must outlive the window; the static lists and custom_size do.
void AddSizeButton(TS_Table *table, WindowSize *size)
{
    char label[15];
    M_Format(label, sizeof(label), "%ix%i", size->width, size->height);
    // The button stands for a width only, so entries within one list need different widths. The
    // "selected" callback connected below brings the height along.
    TS_RadioButton *button = TS_NewRadioButton(label, &window_width, size->width);
    TS_Connect(button, "selected", OnWindowSizeSelected, size);
    TS_TableAdd(table, button);
}

} // namespace

void BindDisplaySettings(void)
{
    // The string variables must hold heap strings before they are linked. The null tests keep a
    // second call from replacing a value already in place.
    if (video_driver == nullptr)
        video_driver = M_DupString("");
    if (window_position == nullptr)
        window_position = M_DupString("");

    M_LinkIntVariable("video_display", &video_display);
    M_LinkIntVariable("aspect_ratio_correct", &aspect_ratio_correct);
    M_LinkIntVariable("integer_scaling", &integer_scaling);
    M_LinkIntVariable("smooth_pixel_scaling", &smooth_pixel_scaling);
    M_LinkIntVariable("fullscreen", &fullscreen);
    M_LinkIntVariable("fullscreen_width", &fullscreen_width);
    M_LinkIntVariable("fullscreen_height", &fullscreen_height);
    M_LinkIntVariable("window_width", &window_width);
    M_LinkIntVariable("window_height", &window_height);
    M_LinkIntVariable("startup_delay", &startup_delay);
    M_LinkStringVariable("video_driver", &video_driver);
    M_LinkStringVariable("window_position", &window_position);
    M_LinkIntVariable("usegamma", &usegamma);
    M_LinkIntVariable("png_screenshots", &png_screenshots);
    M_LinkIntVariable("vga_porch_flash", &vga_porch_flash);
    M_LinkIntVariable("force_software_renderer", &force_software_renderer);
    M_LinkIntVariable("max_scaling_buffer_pixels", &max_scaling_buffer_pixels);
    // Linked only for games that have the setting, unlike the variables above.
    if (ShowsEnvornBox())
        M_LinkIntVariable("show_envorn", &show_envorn);
    if (current_mission == vorn || current_mission == pellox)
        M_LinkIntVariable("show_diskicon", &show_diskicon);
    if (ShowsGraphicalStartupBox())
        M_LinkIntVariable("graphical_startup", &graphical_startup);
}

void ApplyVideoDriverSetting(void)
{
    if (video_driver_first_call) {
        char *existing = PL_GetEnvironment("SDL_VIDEODRIVER");
        video_driver_from_environment = existing != nullptr;
        free(existing);
        video_driver_first_call = false;
    }
    if (video_driver_from_environment)
        return; // the user's own choice wins
    if (video_driver == nullptr || video_driver[0] == '\0')
        return;
    // A file could otherwise leave the player a window nobody sees and a program that never ends.
    if (!VideoDriverShowsAWindow(video_driver)) {
        fprintf(stderr,
                "video_driver \"%s\" from the configuration file is ignored: it shows no "
                "window (only SDL_VIDEODRIVER in the environment can choose it)\n",
                video_driver);
        return;
    }
    PL_SetEnvironment("SDL_VIDEODRIVER", video_driver);
}

int VideoDriverShowsAWindow(const char *drivers)
{
    // SDL takes a list separated by commas and tries each name in turn, letter case aside: one
    // that shows nothing anywhere in it may be the one that opens.
    static const char *const hidden[] = {"dummy", "offscreen", "evdev"};
    std::string list = drivers;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, end - start);
        for (const char *invisible : hidden) {
            if (M_StringEqualIgnoringCase(name.c_str(), invisible))
                return 0;
        }
        start = end + 1;
    }
    return 1;
}

void OnWindowSizeSelected(TS_Widget *widget, void *user_data)
{
    // Expects a WindowSize in user_data and copies both numbers, keeping width and height a
    // matching pair.
    const auto *size = static_cast<const WindowSize *>(user_data);
    window_width = size->width;
    window_height = size->height;
}

// Rebuilds the size list in the table passed as user_data. It runs when the display window opens
// and again when the aspect ratio box changes; widget is not used, so the direct call can pass
// null.
void FillWindowSizeTable(TS_Widget *widget, void *user_data)
{
    auto *table = static_cast<TS_Table *>(user_data);
    // Chosen before the table is touched.
    WindowSize *sizes = aspect_ratio_correct == 1 ? corrected_aspect_sizes : square_pixel_sizes;

    // Emptying the table first lets the same function serve for the first filling and for each
    // later swap.
    TS_TableClear(table);
    TS_TableSetColumnWidths(table, 14, 14, 14);
    TS_TableAdd(table, TS_NewSeparator("Window size"));

    bool have_size = false;
    for (WindowSize *size = sizes; size->width != 0; ++size) {
        AddSizeButton(table, size);
        // A configured 800x500 therefore counts as the listed 800x600, and no extra button is
        // added for it.
        have_size = have_size || size->width == window_width; // the height is not compared
    }
    if (have_size)
        return;

    // A size from the configuration file that no entry has: shown last, and so selected.
    custom_size.width = window_width;
    // With the default 800x600, turning aspect correction off leads here: the square pixel list
    // has no width of 800, so 800x600 is added as the last button.
    custom_size.height = window_height;
    AddSizeButton(table, &custom_size);
}

void OpenDisplayDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Display Configuration");
    TS_WindowSetHelp(window, "/setup-display");

    TS_Table *sizes = TS_NewTable(3);
    // The size list is tied to fullscreen being 0, since a window size matters only outside full
    // screen.
    TS_TableAddMany(window, TS_NewCheckBox("Full screen", &fullscreen),
                    TS_NewConditional(&fullscreen, 0, sizes));
    TS_TableSetColumnWidths(window, 42);
    TS_WindowSetPosition(window, TS_ALIGN_CENTER, TS_ALIGN_TOP, 40, 6);

    FillWindowSizeTable(nullptr, sizes);

    TS_WindowAction *advanced = TS_NewAction('a', "Advanced");
    // Hands the size table on to the advanced window, whose aspect ratio box needs it to refresh
    // the list.
    TS_Connect(advanced, "pressed", OpenAdvancedDisplayDialog, sizes);
    TS_WindowSetAction(window, 1, advanced);
}

// Here user_data must be the display window's size table, which has to exist for as long as this
// window can change the aspect ratio.
void OpenAdvancedDisplayDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Advanced display options");
    TS_WindowSetHelp(window, "/setup-display");
    TS_TableSetColumnWidths(window, 40);

    TS_CheckBox *aspect = TS_NewCheckBox("Force correct aspect ratio", &aspect_ratio_correct);
    // Uses the same test as BindDisplaySettings, so only a game that binds the setting offers its
    // box.
    TS_Widget *graphical = TS_OnlyIf(ShowsGraphicalStartupBox(),
                                     TS_NewCheckBox("Graphical startup", &graphical_startup));
    TS_Widget *envorn =
        TS_OnlyIf(ShowsEnvornBox(), TS_NewCheckBox("Show ENVORN screen on exit", &show_envorn));
    TS_TableAddMany(window, aspect, graphical, envorn,
                    TS_NewCheckBox("Save screenshots in PNG format", &png_screenshots),
                    TS_NewCheckBox("Smooth pixel scaling", &smooth_pixel_scaling));

    // Toggling the box swaps the size list of the display window beneath at once.
    TS_Connect(aspect, "changed", FillWindowSizeTable, user_data);
}

void ResetDisplaySettingsForTest(void)
{
    // Lets the next ApplyVideoDriverSetting examine the environment afresh.
    video_driver_first_call = true;
    video_driver_from_environment = false;
    video_display = 0;
    aspect_ratio_correct = 1;
    integer_scaling = 0;
    smooth_pixel_scaling = 1;
    fullscreen = 1;
    fullscreen_width = 0;
    fullscreen_height = 0;
    window_width = 800;
    window_height = 600;
    startup_delay = 1000;
    // With both strings null again, the next BindDisplaySettings creates new empty ones.
    video_driver = nullptr; // a bound row may still point at the old string: leave it be
    window_position = nullptr;
    usegamma = 0;
    png_screenshots = 1;
    vga_porch_flash = 0;
    force_software_renderer = 0;
    max_scaling_buffer_pixels = 16000000;
    show_envorn = 0;
    show_diskicon = 1;
    graphical_startup = 0;
}
