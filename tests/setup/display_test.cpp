// The display settings: their binding per game, the window size list (its two lists, the custom
// entry, the width-only match), the advanced window per game with its aspect box, and the video
// driver hand-over before the screen opens.
#include "setup/display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "setup/mainmenu.h"
#include "tests/setup/dialog_fixture.h"
#include "tests/setup/shell_fixture.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_sdl.h"
#include "ui/ts_window.h"

using dialogtest::FrameRows;
using dialogtest::IntSetting;
using dialogtest::Marks;
using dialogtest::ReadAndSave;
using dialogtest::SavedFiles;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// Adds to the shared dialog fixture the two steps these tests begin with: Bind, then OpenWindowed.
// Bind has to come first, because IntSetting dereferences the location of a row that
// BindDisplaySettings has bound.
class DisplayDialogTest : public dialogtest::DialogTest
{
  protected:
    void Bind(int game)
    {
        // The game is chosen before binding because the rows that get bound differ from game to
        // game.
        shelltest::ChooseGame(game);
        BindDisplaySettings();
    }
    // Opens the display window with the size list shown.
    TS_Window *OpenWindowed()
    {
        // Full screen is on by default and hides the size list, so it is cleared before the dialog
        // is built.
        IntSetting("fullscreen") = 0;
        OpenDisplayDialog(nullptr, nullptr);
        return TS_TopWindow();
    }
};

// Sizes offered when aspect_ratio_correct is 1, in reading order of the three-column grid.
// ShownSizes results are compared with this list as whole vectors, so the order counts. All are
// 4:3 except 1024x800.
const std::vector<std::string> corrected_list = {"640x480",   "800x600",   "960x720",
                                                 "1024x800",  "1280x960",  "1600x1200",
                                                 "1920x1440", "2560x1920", "3200x2400"};
// Sizes offered for any other value of aspect_ratio_correct. All are 8:5, such as 640x400, and
// there is no entry 800 or 1024 wide.
const std::vector<std::string> square_list = {"640x400",   "960x600",   "1280x800", "1600x1000",
                                              "1920x1200", "2560x1600", "3200x2000"};

// The size buttons as they show, and the one marked.
struct SizeList {
    std::vector<std::string> labels;
    // Empty when no size is marked. Two marked sizes would be joined, as in "640x480800x600", and
    // so match no single expected size.
    std::string selected;
};

// Reads the list off the drawn screen rather than from the widgets, so a test sees what a user
// would see. Marks redraws the desktop first, so changes made by a key press just before are
// included.
SizeList ShownSizes(fixtures::ScreenHarness &screen, TS_Window *window)
{
    SizeList list;
    for (const std::string &mark : Marks(screen, window)) {
        // The search starts at byte 2 to pass the blank inside an empty mark: in "( ) 640x480" it
        // finds the blank at 3 and the label starts at 4. The bullet takes three bytes in UTF-8,
        // so in "(•) 800x600" the blank is at 5 and the label starts at 6.
        std::string label = mark.substr(mark.find(' ', 2) + 1);
        // The full screen check box is drawn with the same marks as the size buttons, so only its
        // label tells it apart.
        if (label == "Full screen")
            continue;
        list.labels.push_back(label);
        // rfind with position 0 tests for a prefix: it looks at the start of the string and
        // nowhere else.
        if (mark.rfind("(\u2022)", 0) == 0)
            list.selected += label;
    }
    return list;
}

TEST_F(DisplayDialogTest, OpenDisplayDialog_DrawsFullScreenBoxSizeGridAndAdvancedAction)
{
    // No size is set here, so the marked 800x600 below comes from the default window_width and
    // window_height.
    Bind(0);
    TS_Window *window = OpenWindowed();
    EXPECT_STREQ(window->help, "/setup-display");
    EXPECT_THAT(FrameRows(screen, window),
                ElementsAre("┌────────────────────────────────────────────┐",
                            "│           Display Configuration            │",
                            "├────────────────────────────────────────────┤",
                            "│ ( ) Full screen                            │",
                            "├─ Window size ──────────────────────────────┤",
                            "│ ( ) 640x480   (•) 800x600   ( ) 960x720    │",
                            "│ ( ) 1024x800  ( ) 1280x960  ( ) 1600x1200  │",
                            "│ ( ) 1920x1440 ( ) 2560x1920 ( ) 3200x2400  │",
                            "├────────────────────────────────────────────┤",
                            "│ ESC=Close     A=Advanced      ENTER=Select │",
                            "└────────────────────────────────────────────┘"));
    // The frame is 46 cells wide and centred on column 40: 40 - 46 / 2 = 17.
    EXPECT_EQ(window->frame_x, 17);
    EXPECT_EQ(window->frame_y, 6) << "its top row is row 6";
    dialogtest::MaybeSave(screen, "display-windowed");
}

TEST_F(DisplayDialogTest, SizeList_ChoosesListByAspectAndAddsTheCurrentSizeWhenNoWidthMatches)
{
    // Takes the list by value, so the shared constant stays as it is. The extra size goes last,
    // where the dialog shows its custom entry.
    auto with = [](std::vector<std::string> list, const char *extra) {
        list.push_back(extra);
        return list;
    };
    // The three settings a case starts from, then the labels and the marked size expected on
    // screen. For example, 800x500 with aspect 1 finds width 800 in the list, so 800x600 is marked
    // and nothing is added, while width 1000 is in neither list and adds "1000x700".
    struct Case {
        int aspect, width, height;
        std::vector<std::string> labels;
        const char *selected;
    } cases[] = {
        {1, 800, 600, corrected_list, "800x600"},
        {1, 1000, 700, with(corrected_list, "1000x700"), "1000x700"},
        {0, 1000, 700, with(square_list, "1000x700"), "1000x700"},
        {1, 800, 500, corrected_list, "800x600"}, // only the width is compared
        {0, 640, 480, square_list, "640x400"},
        {2, 1024, 768, with(square_list, "1024x768"), "1024x768"}, // any value but 1: square
        {1, 1024, 768, corrected_list, "1024x800"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.aspect) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        // Each case starts from a clean shell and fresh bindings, so no window or value of the
        // case before it can reach this one.
        shelltest::ResetShell();
        Bind(0);
        IntSetting("aspect_ratio_correct") = c.aspect;
        IntSetting("window_width") = c.width;
        IntSetting("window_height") = c.height;
        // The settings above must be in place before this call, because the list and its custom
        // entry are built from them when the dialog opens.
        SizeList shown = ShownSizes(screen, OpenWindowed());
        EXPECT_EQ(shown.labels, c.labels);
        EXPECT_EQ(shown.selected, c.selected);
    }
}

TEST_F(DisplayDialogTest, SizeList_ChoosingASizeSetsWidthAndHeight)
{
    Bind(0);
    // Width 1000 matches no entry, so the dialog opens with a tenth, custom entry that the end of
    // this test returns to.
    IntSetting("window_width") = 1000;
    IntSetting("window_height") = 700;
    TS_Window *window = OpenWindowed();
    shelltest::Press(window, TS_KEY_DOWN); // from "Full screen" to 640x480
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(IntSetting("window_width"), 640);
    EXPECT_EQ(IntSetting("window_height"), 480);
    shelltest::Press(window, TS_KEY_DOWN);
    // From 640x480, down leads to 1024x800 in the second row, and right to 1280x960.
    shelltest::Press(window, TS_KEY_RIGHT); // 1280x960
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(IntSetting("window_width"), 1280);
    EXPECT_EQ(IntSetting("window_height"), 960);
    // The mark is read in the window that is already open, so it has to follow the choice without
    // the dialog being reopened.
    EXPECT_EQ(ShownSizes(screen, window).selected, "1280x960");
    // The custom entry stays in the list until it is built again, and choosing it restores it.
    for (int i = 0; i < 3; ++i)
        shelltest::Press(window, TS_KEY_DOWN);
    // The custom entry follows nine sizes in three columns, so it stands in a fourth row. It
    // carries its own width and height: the settings hold 1280x960 by now, yet choosing it brings
    // back 1000x700.
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(IntSetting("window_width"), 1000);
    EXPECT_EQ(IntSetting("window_height"), 700);
}

TEST_F(DisplayDialogTest, FullScreenBox_HidesTheSizeListWhileTicked)
{
    Bind(0);
    // Opened directly, since OpenWindowed would clear the full screen setting that this test is
    // about.
    OpenDisplayDialog(nullptr, nullptr); // full screen is the default
    TS_Window *window = TS_TopWindow();
    EXPECT_THAT(FrameRows(screen, window),
                ElementsAre("┌────────────────────────────────────────────┐",
                            "│           Display Configuration            │",
                            "├────────────────────────────────────────────┤",
                            "│ (•) Full screen                            │",
                            "├────────────────────────────────────────────┤",
                            "│ ESC=Close     A=Advanced      ENTER=Select │",
                            "└────────────────────────────────────────────┘"));
    dialogtest::MaybeSave(screen, "display-fullscreen");
    // The full screen box has the focus when the dialog opens, so Enter toggles it without any
    // move before.
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(IntSetting("fullscreen"), 0);
    // The list comes back in the same window, and the whole list is compared because the default
    // width 800 needs no custom entry.
    EXPECT_EQ(ShownSizes(screen, window).labels, corrected_list);
    shelltest::Press(window, TS_KEY_ENTER);
    EXPECT_EQ(IntSetting("fullscreen"), 1);
    // The full screen box is still drawn, but ShownSizes leaves it out, so an empty list means
    // that no size button is left.
    EXPECT_TRUE(ShownSizes(screen, window).labels.empty());
}

TEST_F(DisplayDialogTest, AdvancedWindow_AspectBoxSwapsTheSizeListBeneathAtOnce)
{
    Bind(0);
    IntSetting("window_width") = 1000;
    IntSetting("window_height") = 700;
    TS_Window *display = OpenWindowed();
    // An assertion that ends the test, as the steps after it would otherwise send their keys to
    // the wrong window.
    ASSERT_EQ(shelltest::Press(display, 'a'), 1);
    TS_Window *advanced = TS_TopWindow();
    ASSERT_NE(advanced, display);

    shelltest::Press(advanced, TS_KEY_ENTER); // "Force correct aspect ratio", the first box
    EXPECT_EQ(IntSetting("aspect_ratio_correct"), 0);
    // The advanced window must be closed before the list is read, because Marks reads screen cells
    // and a window on top could cover them.
    ASSERT_EQ(shelltest::Press(advanced, TS_KEY_ESCAPE), 1);
    ASSERT_EQ(TS_TopWindow(), display);
    SizeList shown = ShownSizes(screen, display);
    // Seven square sizes and the custom one make eight: width 1000 is missing from this list too.
    EXPECT_EQ(shown.labels.size(), square_list.size() + 1);
    EXPECT_EQ(shown.labels.front(), "640x400");
    EXPECT_EQ(shown.selected, "1000x700");

    // Ticking it on again restores the corrected list, still with the custom size.
    shelltest::Press(display, 'a');
    // The first advanced window has been closed, so its old pointer is not used again and the new
    // one is asked for as the top window.
    shelltest::Press(TS_TopWindow(), TS_KEY_ENTER);
    shelltest::Press(TS_TopWindow(), TS_KEY_ESCAPE);
    EXPECT_EQ(IntSetting("aspect_ratio_correct"), 1);
    shown = ShownSizes(screen, display);
    // Nine corrected sizes and the custom one make ten.
    EXPECT_EQ(shown.labels.size(), corrected_list.size() + 1);
    EXPECT_EQ(shown.labels.front(), "640x480");
    EXPECT_EQ(shown.selected, "1000x700");
}

// Games 0 to 3 index game_entries. Game 0 has no "Graphical startup" box and game 2 no "Show
// ENVORN screen on exit" box, while games 1 and 3 have all five.
TEST_F(DisplayDialogTest, AdvancedWindow_OffersEachGamesOwnBoxes)
{
    struct Case {
        int game;
        std::vector<std::string> boxes;
    } cases[] = {
        {0,
         {"Force correct aspect ratio", "Show ENVORN screen on exit",
          "Save screenshots in PNG format", "Smooth pixel scaling"}},
        {1,
         {"Force correct aspect ratio", "Graphical startup", "Show ENVORN screen on exit",
          "Save screenshots in PNG format", "Smooth pixel scaling"}},
        {2,
         {"Force correct aspect ratio", "Graphical startup", "Save screenshots in PNG format",
          "Smooth pixel scaling"}},
        {3,
         {"Force correct aspect ratio", "Graphical startup", "Show ENVORN screen on exit",
          "Save screenshots in PNG format", "Smooth pixel scaling"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(game_entries[c.game].name);
        shelltest::ResetShell();
        Bind(c.game);
        // Full screen keeps its default here, which also shows that the advanced action works
        // while the size list is hidden.
        OpenDisplayDialog(nullptr, nullptr);
        shelltest::Press(TS_TopWindow(), 'a');
        TS_Window *advanced = TS_TopWindow();
        EXPECT_STREQ(advanced->title, "Advanced display options");
        EXPECT_STREQ(advanced->help, "/setup-display");
        std::vector<std::string> boxes;
        for (const std::string &mark : Marks(screen, advanced))
            boxes.push_back(mark.substr(mark.find(' ', 2) + 1));
        // Comparing whole vectors checks the order of the boxes as well as which ones are there.
        EXPECT_EQ(boxes, c.boxes);
        // The game's pattern in the name keeps the four pictures apart.
        dialogtest::MaybeSave(screen,
                              std::string("display-advanced-") + game_entries[c.game].pattern);
    }
}

TEST_F(DisplayDialogTest, AdvancedWindow_DrawsAtTheDefaultPlaceWithItsColumnOf40)
{
    // Game 3 offers all five boxes, so the drawing covers each of them along with its default
    // mark.
    Bind(3);
    OpenDisplayDialog(nullptr, nullptr);
    shelltest::Press(TS_TopWindow(), 'a');
    EXPECT_THAT(FrameRows(screen, TS_TopWindow()),
                ElementsAre("┌──────────────────────────────────────────┐",
                            "│         Advanced display options         │",
                            "├──────────────────────────────────────────┤",
                            "│ (•) Force correct aspect ratio           │",
                            "│ ( ) Graphical startup                    │",
                            "│ ( ) Show ENVORN screen on exit           │",
                            "│ (•) Save screenshots in PNG format       │",
                            "│ (•) Smooth pixel scaling                 │",
                            "├──────────────────────────────────────────┤",
                            "│ ESC=Close                   ENTER=Select │",
                            "└──────────────────────────────────────────┘"));
    // The 40 cells of content plus a blank and a border on each side make 44, so the centred frame
    // starts at column 18.
    EXPECT_EQ(TS_TopWindow()->frame_x, 40 - 44 / 2);
}

// --- Binding and the files ---------------------------------------------------------------------

TEST(DisplaySettingsTest, VariablesWithoutWidgetsKeepTheirValuesThroughLoadAndSave)
{
    // Several values differ from known defaults, such as usegamma 3 against 0 and startup_delay
    // 250 against 1000, so a row that was not read and was saved with its default would be
    // noticed.
    SavedFiles saved = ReadAndSave(0, BindDisplaySettings, "usegamma 3\n",
                                   "show_diskicon 0\nvideo_display 2\nwindow_position \"10,20\"\n"
                                   "startup_delay 250\ninteger_scaling 1\nvga_porch_flash 1\n"
                                   "force_software_renderer 1\nmax_scaling_buffer_pixels 5\n"
                                   "fullscreen_width 1920\nfullscreen_height 1080\n"
                                   "video_driver \"x11\"\n");
    // The saver pads each name to 30 columns, so the text differs from the single blanks read in.
    // The gamma row belongs to the main file and the others to the extra file.
    EXPECT_THAT(saved.main_file, HasSubstr("usegamma                      3\n"));
    for (const char *line :
         {"show_diskicon                 0\n", "video_display                 2\n",
          "window_position               \"10,20\"\n", "startup_delay                 250\n",
          "integer_scaling               1\n", "vga_porch_flash               1\n",
          "force_software_renderer       1\n", "max_scaling_buffer_pixels     5\n",
          "fullscreen_width              1920\n", "fullscreen_height             1080\n",
          "video_driver                  \"x11\"\n"})
        EXPECT_THAT(saved.extra_file, HasSubstr(line));
}

TEST(DisplaySettingsTest, EachGameWritesItsOwnRowsWithTheirDefaults)
{
    // Whole lines are listed for the rows a game must write, but bare names for those it must not,
    // so that an unwanted row is found whatever its value.
    struct Case {
        int game;
        std::vector<std::string> present, absent;
    } cases[] = {
        {0,
         {"show_envorn                   0\n", "show_diskicon                 1\n"},
         {"graphical_startup"}},
        {1,
         {"show_envorn                   0\n", "graphical_startup             0\n"},
         {"show_diskicon"}},
        {2, {"graphical_startup             0\n"}, {"show_envorn", "show_diskicon"}},
        {3,
         {"show_envorn                   0\n", "show_diskicon                 1\n",
          "graphical_startup             0\n"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(game_entries[c.game].name);
        // Both files are read empty, so what is saved are the defaults set by the binding.
        SavedFiles saved = ReadAndSave(c.game, BindDisplaySettings);
        // Equality rather than a substring: usegamma is the one row that the display settings bind
        // in the main file.
        EXPECT_EQ(saved.main_file, "usegamma                      0\n");
        for (const char *line :
             {"video_driver                  \"\"\n", "window_position               \"\"\n",
              "fullscreen                    1\n", "aspect_ratio_correct          1\n",
              "smooth_pixel_scaling          1\n", "window_width                  800\n",
              "window_height                 600\n", "startup_delay                 1000\n",
              "png_screenshots               1\n", "max_scaling_buffer_pixels     16000000\n"})
            EXPECT_THAT(saved.extra_file, HasSubstr(line));
        for (const std::string &line : c.present)
            EXPECT_THAT(saved.extra_file, HasSubstr(line));
        for (const std::string &name : c.absent)
            EXPECT_THAT(saved.extra_file, Not(HasSubstr(name)));
    }
}

// --- The video driver --------------------------------------------------------------------------

class VideoDriverTest : public ::testing::Test
{
  protected:
    // Opens no screen, unlike the dialog fixture, because the driver has to be settled before
    // that. Binding is needed for SetDriverSetting, which assigns to the video_driver row by name.
    void SetUp() override
    {
        shelltest::ResetShell();
        shelltest::ChooseGame(0);
        BindDisplaySettings();
    }
    void TearDown() override { shelltest::ResetShell(); }
    void SetDriverSetting(const char *name) { M_AssignVariableText("video_driver", name); }
    // Gives "<unset>" for a missing variable, so that it differs from one set to an empty text.
    // The text is copied before the buffer is freed, and free accepts the null of a missing
    // variable.
    static std::string Environment()
    {
        char *value = PL_GetEnvironment("SDL_VIDEODRIVER");
        std::string text = value != nullptr ? value : "<unset>";
        free(value);
        return text;
    }
    // Takes the variable's value when the fixture is built, before SetUp, as the tests below set
    // and unset it in the environment of the whole process.
    fixtures::ScopedEnv restore{"SDL_VIDEODRIVER", getenv("SDL_VIDEODRIVER")};
};

TEST_F(VideoDriverTest, AUserChosenDriverInTheEnvironmentWins)
{
    PL_SetEnvironment("SDL_VIDEODRIVER", "dummy");
    SetDriverSetting("wayland");
    ApplyVideoDriverSetting();
    EXPECT_EQ(Environment(), "dummy");
    // Remembered from the first call: unsetting it later does not let the setting in.
    PL_UnsetEnvironment("SDL_VIDEODRIVER");
    // If each call looked at the environment afresh, this one would find it empty and put
    // "wayland" there.
    ApplyVideoDriverSetting();
    EXPECT_EQ(Environment(), "<unset>");
}

TEST_F(VideoDriverTest, TheSettingGoesIntoAnEnvironmentWithoutOne)
{
    // The first call has to find no driver in the environment, since what it finds decides whether
    // later calls may apply the setting.
    PL_UnsetEnvironment("SDL_VIDEODRIVER");
    SetDriverSetting("");
    ApplyVideoDriverSetting();
    EXPECT_EQ(Environment(), "<unset>") << "an empty setting sets nothing";
    SetDriverSetting("wayland");
    ApplyVideoDriverSetting();
    EXPECT_EQ(Environment(), "wayland");
    // The variable this program put there is not the user's own: a later call still applies.
    SetDriverSetting("x11");
    // Were the "wayland" from the call before taken for the user's choice, it would still be there
    // after this call.
    ApplyVideoDriverSetting();
    EXPECT_EQ(Environment(), "x11");
}

// A file cannot choose a driver that shows no window: the setting is ignored with a line that
// says so, and the environment keeps whatever the user gave (or nothing).
TEST_F(VideoDriverTest, AFileNeverChoosesADriverThatShowsNoWindow)
{
    // The cases show how names are compared: "OFFSCREEN" is refused whatever its letter case,
    // "x11,dummy" is refused for one entry of its list, and "dummyish" passes because whole names
    // are compared.
    struct Case {
        const char *setting;
        bool shown;
    } cases[] = {
        {"dummy", false}, {"OFFSCREEN", false},  {"evdev", false},   {"x11,dummy", false},
        {"x11", true},    {"wayland,x11", true}, {"dummyish", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(VideoDriverShowsAWindow(c.setting), c.shown ? 1 : 0);
        // Makes the next ApplyVideoDriverSetting a first call again, so no case depends on what an
        // earlier one left remembered. The settings are then bound again before the driver is
        // assigned.
        ResetDisplaySettingsForTest();
        BindDisplaySettings();
        // An earlier case may have put its own driver here, and after the reset that would count
        // as the user's choice.
        PL_UnsetEnvironment("SDL_VIDEODRIVER");
        SetDriverSetting(c.setting);
        testing::internal::CaptureStderr();
        ApplyVideoDriverSetting();
        std::string errors = testing::internal::GetCapturedStderr();
        // A refused setting must leave the variable unset, not set to an empty text.
        EXPECT_EQ(Environment(), c.shown ? std::string(c.setting) : "<unset>");
        EXPECT_EQ(errors, c.shown ? ""
                                  : "video_driver \"" + std::string(c.setting) +
                                        "\" from the configuration file is ignored: it "
                                        "shows no window (only SDL_VIDEODRIVER in the "
                                        "environment can choose it)\n");
    }
    // The environment may choose one: the user who sets it knows what they asked for.
    ResetDisplaySettingsForTest();
    BindDisplaySettings();
    // Set after the reset and before the call, so that the call finds it as the user's own. The
    // setting "offscreen" then has no effect.
    PL_SetEnvironment("SDL_VIDEODRIVER", "dummy");
    SetDriverSetting("offscreen");
    ApplyVideoDriverSetting();
    EXPECT_EQ(Environment(), "dummy");
}

TEST_F(VideoDriverTest, SetupOpenScreen_ReadsTheDriverFromTheFileBeforeTheScreenOpens)
{
    // Drops the game and the bindings made by SetUp, because this test goes through the program's
    // own start and game selection.
    shelltest::ResetShell();
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::WriteFile(dir.file("fenlow-quolm.cfg"), "video_driver \"dummy\"\n"));
    // No such program file is created: its path serves to make the fresh folder the place where
    // the configuration is looked for.
    std::string program = dir.path() + "/fenlow-setup";
    // The arguments must be set before M_RecordExeDirectory, which takes the folder from the
    // program path among them.
    shelltest::SetArguments({program.c_str(), "-game", "quolm"});
    M_RecordExeDirectory();
    PL_SetEnvironment("SDL_VIDEODRIVER", "dummy"); // the tests' own choice, from outside
    testing::internal::CaptureStderr();
    SelectGame(ContinueSetup);
    SetupOpenScreen();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    EXPECT_STREQ(M_VariableText("video_driver"), "dummy") << "the file's value was read";
    // The file names a driver that would be refused with a message. No message shows that the
    // environment's choice settled the matter before the file's value was judged.
    EXPECT_EQ(errors.find("is ignored"), std::string::npos) << "the environment chose: " << errors;
    // This fixture holds no ScreenHarness, so the test closes the screen it opened.
    TS_ScreenClose();
}

} // namespace
