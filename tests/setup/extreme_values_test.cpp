// Every configuration row of every game read at extreme values, then every window the main menu
// opens (and the windows those open) pressed through and drawn: nothing may misbehave (the
// sanitizer build ends the run on any undefined behaviour) and nothing may be drawn outside its
// widget, its window's frame or the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "config/m_config.h"
#include "setup/mainmenu.h"
#include "setup/mode.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_desktop.h"
#include "ui/ts_inputbox.h"
#include "ui/ts_screen.h"
#include "ui/ts_separator.h"
#include "ui/ts_spinctrl.h"
#include "ui/ts_window.h"

namespace
{

// A value as the file holds it, written for every row whatever its kind.
struct ExtremeValue {
    const char *name;
    std::string text;
};

// 10,000 characters with spaces, separators and two-byte characters in them, ending in ASCII
// (the loader drops trailing bytes outside it).
std::string LongString()
{
    std::string text;
    while (text.size() < 10000)
        text += "fenlow \xc3\xbc/\\";
    text.resize(10000);
    return text;
}

std::vector<ExtremeValue> ExtremeValues()
{
    return {
        {"IntMin", "-2147483648"},
        {"MinusOne", "-1"},
        {"IntMax", "2147483647"},
        {"Big", "1e39"},
        {"MinusBig", "-1e39"},
        {"NaN", "nan"},
        {"Inf", "inf"},
        // The largest float as the files write it ("1e39" reads as 1.39: the letter is taken
        // for a decimal separator).
        {"FloatMax", "340282346638528859811704183484516925440.000000"},
        {"MinusFloatMax", "-340282346638528859811704183484516925440.000000"},
        {"Empty", "\"\""},
        {"Long", "\"" + LongString() + "\""},
    };
}

// Every row of the file at value; with joystick_mode, use_gamepad (wherever it is) at 0.
std::string EveryRowAt(const ConfigFile &file, const std::string &value, bool joystick_mode)
{
    std::string text;
    for (int i = 0; i < file.count; ++i) {
        std::string name = file.variables[i].name;
        text += name + " " + (joystick_mode && name == "use_gamepad" ? "0" : value) + "\n";
    }
    return text;
}

// Buttons that would reach the network or start another program: never pressed here.
bool LeavesTheProgram(TS_Widget *widget)
{
    if (widget->ops != shelltest::ButtonOps())
        return false;
    const char *label = static_cast<TS_Button *>(widget)->label;
    return strcmp(label, "Find server on Internet...") == 0 ||
           strcmp(label, "Find server on local network...") == 0;
}

void PrintTo(const ExtremeValue &value, std::ostream *out)
{
    *out << value.name;
}

// Titles of the windows checked in this test, for the test to see that the walk reached them.
std::vector<std::string> &Seen()
{
    static std::vector<std::string> seen;
    return seen;
}

// The harness of the running test, and the name its pictures start with (none: no pictures).
fixtures::ScreenHarness *harness = nullptr;
std::string picture_prefix;

// Saves the gamepad and mouse windows as drawn, once per run, when FENLOW_SAVE_SCREENS names a
// folder: for a person to look at what extreme values look like.
void MaybePicture(TS_Window *window)
{
    if (harness == nullptr || picture_prefix.empty() || window->title == nullptr)
        return;
    static const char *const pictured[] = {"Gamepad/Joystick configuration", "Analog Settings",
                                           "Configure axis", "Mouse configuration",
                                           "Additional mouse buttons"};
    for (const char *title : pictured) {
        if (strcmp(window->title, title) != 0)
            continue;
        std::string name = picture_prefix + "-" + title;
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '-';
        if (std::find(Seen().begin(), Seen().end(), name) != Seen().end())
            return;
        Seen().push_back(name);
        TS_DrawDesktop();
        shelltest::MaybeSaveScreen(*harness, name.c_str());
    }
}

bool OnDesktop(TS_Window *window)
{
    for (int i = 0; i < TS_WindowCount(); ++i)
        if (TS_DesktopWindow(i) == window)
            return true;
    return false;
}

// Cells drawn since the buffer was cleared that lie outside [x0, x1) x [y0, y1), as "(c,r)".
std::string DrawnOutside(int x0, int x1, int y0, int y1)
{
    const unsigned char *buffer = TS_ScreenBuffer();
    std::string outside;
    for (int r = 0; r < TS_SCREEN_H; ++r)
        for (int c = 0; c < TS_SCREEN_W; ++c) {
            const unsigned char *cell = buffer + (r * TS_SCREEN_W + c) * 2;
            bool drawn = cell[0] != 0 || cell[1] != 0;
            if (drawn && (c < x0 || c >= x1 || r < y0 || r >= y1))
                outside += "(" + std::to_string(c) + "," + std::to_string(r) + ")";
        }
    return outside;
}

void ClearCells()
{
    memset(TS_ScreenBuffer(), 0, TS_SCREEN_W * TS_SCREEN_H * 2);
}

// The window lies on the screen, draws inside its frame (and shadow), and every widget in it
// draws inside its own cells (a separator's line reaches the frame's sides, two cells out).
void ExpectDrawnInBounds(TS_Window *window, const std::string &where)
{
    SCOPED_TRACE(where);
    Seen().push_back(window->title != nullptr ? window->title : "");
    MaybePicture(window);
    TS_LayoutWindow(window);
    EXPECT_GE(window->frame_x, 0);
    EXPECT_GE(window->frame_y, 0);
    EXPECT_LE(window->frame_x + window->frame_w, TS_SCREEN_W);
    EXPECT_LE(window->frame_y + window->frame_h, TS_SCREEN_H);

    ClearCells();
    TS_DrawWindow(window);
    EXPECT_EQ(DrawnOutside(window->frame_x, window->frame_x + window->frame_w + 2, window->frame_y,
                           window->frame_y + window->frame_h + 1),
              "");
    shelltest::WalkWidgets(window, [&](TS_Widget *widget) {
        if (widget->h == 0)
            return; // hidden, or cut off by the window's edge
        ClearCells();
        TS_WidgetDraw(widget);
        int reach = widget->ops == &TS_SeparatorOps ? 2 : 0;
        int x = widget->x, w = static_cast<int>(widget->w);
        EXPECT_EQ(DrawnOutside(x - reach, x + w + reach, widget->y,
                               widget->y + static_cast<int>(widget->h)),
                  "")
            << "widget at (" << x << "," << widget->y << ") " << w << " x " << widget->h;
    });
}

bool Editing(TS_Widget *widget)
{
    static int unused_int;
    static char *unused_string;
    static const TS_WidgetOps *int_box = shelltest::OpsOf(TS_NewIntInput(&unused_int, 4));
    static const TS_WidgetOps *string_box = shelltest::OpsOf(TS_NewStringInput(&unused_string, 4));
    if (widget->ops == int_box || widget->ops == string_box)
        return static_cast<TS_InputBox *>(widget)->editing != 0;
    if (widget->ops == &TS_SpinControlOps)
        return static_cast<TS_SpinControl *>(widget)->editing != 0;
    return false;
}

// Checks the window, then presses Enter on each widget that takes the focus and checks (and
// closes) whatever that opens, down to depth windows. Stops when a press closes or rebuilds the
// window (its widgets are gone then).
void PressThrough(TS_Window *window, const std::string &where, int depth)
{
    ExpectDrawnInBounds(window, where);
    if (depth == 0)
        return;
    std::vector<TS_Widget *> widgets;
    shelltest::WalkWidgets(window, [&](TS_Widget *widget) {
        if (TS_WidgetCanFocus(widget) && widget->ops != &TS_TableOps && !LeavesTheProgram(widget))
            widgets.push_back(widget);
    });
    int count = TS_WindowCount();
    for (size_t i = 0; i < widgets.size(); ++i) {
        TS_Widget *widget = widgets[i];
        if (TS_TableFocusOn(window, widget) != 1)
            continue;
        if (widget->ops == &TS_SpinControlOps) {
            // Stepped both ways from the value as read (the focus already clamped it).
            shelltest::Press(window, TS_KEY_LEFT);
            shelltest::Press(window, TS_KEY_RIGHT);
        }
        shelltest::Press(window, TS_KEY_ENTER);
        if (!OnDesktop(window))
            return;
        if (Editing(widget))
            TS_WidgetKey(widget, TS_KEY_ESCAPE);
        std::string inner = where + " > " + std::to_string(i);
        if (TS_WindowCount() > count) {
            TS_Window *top = TS_TopWindow();
            PressThrough(top, inner + " " + (top->title != nullptr ? top->title : "(untitled)"),
                         depth - 1);
        }
        for (int n = 0; n < 8 && TS_WindowCount() > count; ++n)
            TS_CloseWindow(TS_TopWindow());
        ASSERT_EQ(TS_WindowCount(), count) << inner;
        if (!OnDesktop(window) || TS_TopWindow() != window)
            return;
        ExpectDrawnInBounds(window, inner + " after");
    }
}

class ExtremeValuesTest : public ::testing::TestWithParam<ExtremeValue>
{
  protected:
    void SetUp() override
    {
        shelltest::ResetShell();
        ASSERT_TRUE(screen.ok());
        harness = &screen;
    }
    void TearDown() override
    {
        shelltest::ResetShell();
        harness = nullptr;
        picture_prefix.clear();
    }
    fixtures::ScreenHarness screen;
};

TEST_P(ExtremeValuesTest, EveryWindowOfEveryGameStaysInsideItsFrame)
{
    const std::string &value = GetParam().text;
    Seen().clear();
    // The gamepad's fields draw by mode: once as every row has it (a non-zero use_gamepad is
    // controller mode, unless the value is none), once with the joystick mode's fields.
    for (int run = 0; run < 2 * NUM_GAME_ENTRIES; ++run) {
        const GameEntry &entry = game_entries[run / 2];
        bool joystick_mode = run % 2 == 1;
        SCOPED_TRACE(std::string(entry.name) + (joystick_mode ? ", joystick mode" : ""));
        // Pictures of one game, in both modes.
        picture_prefix = entry.mission == quolm ? std::string("extreme-") + GetParam().name +
                                                      (joystick_mode ? "-joystick" : "")
                                                : "";
        shelltest::ResetShell();
        fixtures::TempDir dir;
        ASSERT_TRUE(fixtures::WriteFile(dir.file(entry.main_config),
                                        EveryRowAt(config_main, value, joystick_mode)));
        ASSERT_TRUE(fixtures::WriteFile(dir.file(entry.extra_config),
                                        EveryRowAt(config_extra, value, joystick_mode)));
        std::string program = dir.path() + "/fenlow-setup";
        shelltest::SetArguments({program.c_str(), "-game", entry.pattern});
        M_RecordExeDirectory();
        testing::internal::CaptureStdout();
        SelectGame(ContinueSetup);
        testing::internal::GetCapturedStdout();
        TS_Window *menu = TS_TopWindow();
        ASSERT_NE(menu, nullptr);
        ExpectDrawnInBounds(menu, "main menu");

        std::vector<TS_Button *> rows = shelltest::FindAll<TS_Button>(menu, shelltest::ButtonOps());
        ASSERT_GE(rows.size(), 9u);
        for (TS_Button *row : rows) {
            if (strncmp(row->label, "Save parameters and launch", 26) == 0)
                continue;
            SCOPED_TRACE(row->label);
            ASSERT_EQ(TS_TableFocusOn(menu, row), 1);
            shelltest::Press(menu, TS_KEY_ENTER);
            ASSERT_NE(TS_TopWindow(), menu);
            testing::internal::CaptureStdout(); // what the device and file helpers say
            PressThrough(TS_TopWindow(), row->label, 3);
            testing::internal::GetCapturedStdout();
            for (int n = 0; n < 8 && TS_TopWindow() != menu; ++n)
                TS_CloseWindow(TS_TopWindow());
            ASSERT_EQ(TS_TopWindow(), menu);
        }
        // The menu's level warp (F2) is a window of its own.
        shelltest::Press(menu, TS_KEY_F2);
        ASSERT_NE(TS_TopWindow(), menu);
        PressThrough(TS_TopWindow(), "Level Warp", 3);
        for (int n = 0; n < 8 && TS_TopWindow() != menu; ++n)
            TS_CloseWindow(TS_TopWindow());
        // Saving what was read (and what the presses changed) is safe too.
        testing::internal::CaptureStdout();
        EXPECT_EQ(M_WriteConfigFiles(), 1);
        testing::internal::GetCapturedStdout();
    }
    if (getenv("FENLOW_LIST_WINDOWS") != nullptr)
        for (const std::string &title : Seen())
            printf("%s\n", title.c_str());
    // The walk reached the sub-windows of the dialogs, not only the dialogs.
    for (const char *title :
         {"Analog Settings", "Additional Gamepad/Joystick buttons", "Level Warp"})
        EXPECT_NE(std::find(Seen().begin(), Seen().end(), title), Seen().end()) << title;
}

INSTANTIATE_TEST_SUITE_P(AtExtremes, ExtremeValuesTest, ::testing::ValuesIn(ExtremeValues()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
