// The sound settings: per-game defaults, the dialog's blocks for each device and each game, the
// chip type kept in snd_dmxoption, the MIDI device list from the platform layer, the two path
// fields, and the music pack folder.
#include "setup/sound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if FENLOW_TESTS_POSIX
#include <sys/stat.h>
#endif

#include "tests/setup/dialog_fixture.h"
#include "tests/setup/shell_fixture.h"
#include "tests/support/screen_harness.h"
#include "ui/ts_window.h"

using dialogtest::FrameRows;
using dialogtest::IntSetting;
using dialogtest::Marks;
using dialogtest::ReadAndSave;
using dialogtest::StringSetting;
using fixtures::ReadFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// Drives the sound dialog on a simulated screen. A test calls Bind before Open, then checks the
// drawn text and the stored settings, because those two are what a player's choice changes.
// ClickText and Dispatch feed mouse and key input by hand, since no main loop runs here.
class SoundDialogTest : public dialogtest::DialogTest
{
  protected:
    // The game has to be chosen before the settings are bound, because the defaults differ by
    // game: the effects volume starts at 8 for game 0 but at 10 for game 1.
    void Bind(int game)
    {
        shelltest::ChooseGame(game);
        BindSoundSettings();
    }
    // Takes the dialog from the top of the window stack, so it must be called while no later
    // window covers it.
    TS_Window *Open()
    {
        OpenSoundDialog(nullptr, nullptr);
        return TS_TopWindow();
    }
    // Clicks the first cell of text where it shows, and hands the press to the top window as the
    // main loop does.
    void ClickText(const std::string &text)
    {
        // Redraws first, so that the search sees the settings as they are now and not the picture
        // from before the last change.
        TS_DrawDesktop();
        int x = 0, y = 0;
        // A failed search returns from this helper alone. The calling test goes on without the
        // click, so its later checks may fail as well.
        ASSERT_TRUE(screen.Find(text, &x, &y)) << text << "\n" << screen.Text();
        screen.MoveMouseToCell(x, y);
        screen.Click(1);
        // The top window is looked up at each click, so after one click has opened a selector, the
        // next one reaches that selector and not the dialog beneath it.
        Dispatch(TS_TopWindow());
    }
    // The queued input codes, offered to window.
    void Dispatch(TS_Window *window)
    {
        // All codes go to the window passed in, even if one of them opens another window on top.
        // Codes of zero or less are not handed on.
        for (int key : screen.Keys())
            if (key > 0)
                TS_WindowInput(window, key);
    }
    // Whether the window shows text inside its frame.
    bool Shows(TS_Window *window, const std::string &text)
    {
        // Looks at one row at a time, so text that wraps onto a second row is not found.
        for (const std::string &row : FrameRows(screen, window))
            if (row.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Reads the device list through the module's own accessors, in list order with the mapper
    // first. The tests open the dialog before asking for it.
    std::vector<std::string> MidiList()
    {
        std::vector<std::string> names;
        for (int i = 0; i < SoundMidiDeviceCount(); ++i)
            names.push_back(SoundMidiDeviceName(i));
        return names;
    }
};

// Everything drawn here comes from defaults: effects device 3 is the digital one, music device 3
// is OPL, and the "-opl3" option gives the chip type.
TEST_F(SoundDialogTest, OpenSoundDialog_DrawsEffectsAndMusicWithTheChipTypeUnderOpl)
{
    Bind(0);
    TS_Window *window = Open();
    EXPECT_STREQ(window->help, "/setup-sound");
    EXPECT_THAT(FrameRows(screen, window),
                ElementsAre("┌──────────────────────────────────────────┐",
                            "│           Sound configuration            │",
                            "├─ Sound effects ──────────────────────────┤",
                            "│ ( ) Disabled                             │",
                            "│ ( ) PC speaker effects                   │",
                            "│ (•) Digital sound effects                │",
                            "│     ( ) Pitch-shifted sounds             │",
                            "├─ Music ──────────────────────────────────┤",
                            "│ ( ) Disabled                             │",
                            "│ (•) OPL (Adlib/Soundblaster)             │",
                            "│     Chip type: OPL3                      │",
                            "│ ( ) GUS (emulated)                       │",
                            "│ ( ) Native MIDI                          │",
                            "├──────────────────────────────────────────┤",
                            "│ ESC=Close   M=Music Packs   ENTER=Select │",
                            "└──────────────────────────────────────────┘"));
    // The frame is 44 cells wide and centred on column 40, so its left edge is at 40 - 22 = 18.
    EXPECT_EQ(window->frame_x, 40 - 44 / 2);
    EXPECT_EQ(window->frame_y, 3);
    dialogtest::MaybeSave(screen, "sound-vorn-opl");
}

// One window stays open through all the cases, so the blocks must follow the setting as it changes
// and not just as it was at opening.
TEST_F(SoundDialogTest, MusicDevice_ShowsOnlyTheChosenDevicesOwnOptions)
{
    struct Case {
        // Values of snd_musicdevice: 3 is OPL, 5 is GUS and 8 is native MIDI, while 0 shows none
        // of the option blocks.
        int device;
        bool chip, gus_path, midi_device, timidity;
    } cases[] = {
        {0, false, false, false, false},
        {3, true, false, false, false},
        {5, false, true, false, false},
        {8, false, false, true, true},
    };
    Bind(0);
    TS_Window *window = Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device);
        IntSetting("snd_musicdevice") = c.device;
        EXPECT_EQ(Shows(window, "Chip type: "), c.chip);
        EXPECT_EQ(Shows(window, "Path to patch files: "), c.gus_path);
        EXPECT_EQ(Shows(window, "Device: "), c.midi_device);
        EXPECT_EQ(Shows(window, "Timidity configuration file: "), c.timidity);
        dialogtest::MaybeSave(screen, "sound-music-" + std::to_string(c.device));
    }
    // The radio buttons choose among them.
    IntSetting("snd_musicdevice") = 0;
    // The setting was put back to 0 just before, so a 5 can only have come from this click.
    ClickText("GUS (emulated)");
    EXPECT_EQ(IntSetting("snd_musicdevice"), 5);
    EXPECT_TRUE(Shows(window, "Path to patch files: "));
    ClickText("Native MIDI");
    EXPECT_EQ(IntSetting("snd_musicdevice"), 8);
    EXPECT_FALSE(Shows(window, "Path to patch files: "));
    EXPECT_TRUE(Shows(window, "Timidity configuration file: "));
}

TEST_F(SoundDialogTest, EffectsList_OffersEachGamesOwnDevicesAndOptions)
{
    struct Case {
        int game;
        std::vector<std::string> effects; // the marks above "Music"
    } cases[] = {
        {0,
         {"( ) Disabled", "( ) PC speaker effects", "(•) Digital sound effects",
          "( ) Pitch-shifted sounds"}},
        {1, {"( ) Disabled", "(•) Digital sound effects", "(•) Pitch-shifted sounds"}},
        {2, {"( ) Disabled", "(•) Digital sound effects", "(•) Pitch-shifted sounds"}},
        {3,
         {"( ) Disabled", "( ) PC speaker effects", "(•) Digital sound effects",
          "(•) Show text with voices"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(game_entries[c.game].name);
        // Closes the last round's dialog and undoes its bindings, so that this game starts from
        // its own defaults and not from values left by the one before.
        shelltest::ResetShell();
        Bind(c.game);
        TS_Window *window = Open();
        std::vector<std::string> marks = Marks(screen, window);
        // Marks covers the whole dialog, and the music buttons come last. For game 1 that is seven
        // marks, cut to the three that belong to effects.
        marks.resize(marks.size() - 4); // the four music devices' buttons
        EXPECT_EQ(marks, c.effects);
        dialogtest::MaybeSave(screen, std::string("sound-") + game_entries[c.game].pattern);

        // The options of digital effects show only while those are chosen.
        IntSetting("snd_sfxdevice") = 0;
        // One option row goes and the four music buttons stay. Game 0 drops from eight marks to 4
        // - 1 + 4 = 7, and game 1 from seven to 3 - 1 + 4 = 6.
        EXPECT_EQ(Marks(screen, window).size(), c.effects.size() - 1 + 4);
    }
}

TEST_F(SoundDialogTest, ChipType_ReadFromAndWrittenBackToTheDmxOption)
{
    Bind(0);
    // Set before the dialog opens, because the chip type is taken from the option at opening. The
    // extra "-reverse" is there to show what a later choice does to it.
    M_AssignVariableText("snd_dmxoption", "-opl3 -reverse");
    TS_Window *window = Open();
    EXPECT_TRUE(Shows(window, "Chip type: OPL3"));

    ClickText("OPL3"); // opens the selector over the list
    ASSERT_NE(TS_TopWindow(), window);
    ClickText("OPL2");
    // Picking an entry closes the selector, which leaves the dialog on top again.
    EXPECT_EQ(TS_TopWindow(), window);
    EXPECT_EQ(StringSetting("snd_dmxoption"), "") << "the other options are dropped";
    EXPECT_TRUE(Shows(window, "Chip type: OPL2"));

    // The dialog now shows OPL2, so that is the text to click to open the selector for the way
    // back.
    ClickText("OPL2");
    ClickText("OPL3");
    EXPECT_EQ(StringSetting("snd_dmxoption"), "-opl3");

    // Each opening reads the option again.
    TS_CloseWindow(window);
    // An option without "-opl3" counts as OPL2, whatever else it holds.
    M_AssignVariableText("snd_dmxoption", "-reverse");
    EXPECT_TRUE(Shows(Open(), "Chip type: OPL2"));
    TS_CloseWindow(TS_TopWindow());
    // Here "-opl3" comes last, which shows that its place among the options does not matter.
    M_AssignVariableText("snd_dmxoption", "-reverse -opl3");
    EXPECT_TRUE(Shows(Open(), "Chip type: OPL3"));
}

TEST_F(SoundDialogTest, MidiDevices_ListTheMapperThenAtMost19AnsweringDevices)
{
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i)
        many.push_back("Synth " + std::to_string(i));
    // These pointers borrow the text of the strings in many. They are collected in a second loop,
    // once many has stopped growing, because a reallocation while it grows could leave earlier
    // pointers dangling.
    std::vector<const char *> many_names;
    for (const std::string &name : many)
        many_names.push_back(name.c_str());
    const char *three[] = {"Port A", nullptr, "Port C"}; // the second does not answer
    // Longer than a list entry can hold: the case below expects the first 31 characters, ending in
    // the "N" of "Name".
    const char *long_name[] = {"An Extremely Long Synthesiser Name Beyond"};

    struct Case {
        const char *label;
        const char *const *names;
        int count;
        std::vector<std::string> list;
    } cases[] = {
        {"none", three, 0, {MIDI_MAPPER_NAME}},
        {"three, one silent", three, 3, {MIDI_MAPPER_NAME, "Port A", "Port C"}},
        {"a long name is cut", long_name, 1, {MIDI_MAPPER_NAME, "An Extremely Long Synthesiser N"}},
        {"25", many_names.data(), 25, {}},
    };
    // The expected list for 25 devices is the mapper and then "Synth 0" to "Synth 18", 20 entries
    // in all. The last six devices are left out.
    cases[3].list.push_back(MIDI_MAPPER_NAME);
    cases[3].list.insert(cases[3].list.end(), many.begin(), many.begin() + 19);

    Bind(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Has to come before Open, since the list checked below is the one made for this opening.
        PL_SetMidiOutputsForTest(c.names, c.count);
        Open();
        EXPECT_EQ(MidiList(), c.list);
        // Closed again so that the next case gets a dialog, and with it a device list, of its own.
        TS_CloseWindow(TS_TopWindow());
    }
}

TEST_F(SoundDialogTest, MidiDevices_StoredNameChoosesItsDeviceInTheDevicesOwnLetterCase)
{
    const char *names[] = {"Port A", "GS Wavetable Synth", "Port C"};
    PL_SetMidiOutputsForTest(names, 3);
    Bind(0);
    M_AssignVariableText("winmm_midi_device", "gs WAVETABLE synth");
    // The Device row is drawn for native MIDI alone, so without this the name could not be seen or
    // clicked.
    IntSetting("snd_musicdevice") = 8;
    TS_Window *window = Open();
    // Opening the dialog is enough to rewrite the stored name in the device's spelling; nothing
    // has been clicked yet.
    EXPECT_EQ(StringSetting("winmm_midi_device"), "GS Wavetable Synth");
    EXPECT_TRUE(Shows(window, "Device: GS Wavetable Synth"));
    dialogtest::MaybeSave(screen, "sound-midi");

    // Choosing another device in the list stores its name.
    ClickText("GS Wavetable Synth");
    ASSERT_NE(TS_TopWindow(), window);
    dialogtest::MaybeSave(screen, "sound-midi-list");
    ClickText("Port C");
    EXPECT_EQ(StringSetting("winmm_midi_device"), "Port C");
    EXPECT_TRUE(Shows(window, "Device: Port C"));
}

// The music device is still the default OPL, so the stored name is replaced at opening even though
// no Device row is showing.
TEST_F(SoundDialogTest, MidiDevices_AStoredDeviceNoLongerPresentFallsBackToTheMapper)
{
    const char *names[] = {"Port A"};
    PL_SetMidiOutputsForTest(names, 1);
    Bind(0);
    M_AssignVariableText("winmm_midi_device", "Gone Synth");
    Open();
    EXPECT_EQ(StringSetting("winmm_midi_device"), MIDI_MAPPER_NAME);
}

TEST_F(SoundDialogTest, PathFields_EditTheTimidityAndPatchPaths)
{
    Bind(0);
    TS_Window *window = Open();
    struct Case {
        int device;
        const char *heading, *variable, *typed;
    } cases[] = {
        {8, "Timidity configuration file: ", "timidity_cfg_path", "/etc/synth.cfg"},
        {5, "Path to patch files: ", "gus_patch_path", "/opt/patches"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        // Each path field exists only while its own device is chosen, so the device is set before
        // the heading is looked for.
        IntSetting("snd_musicdevice") = c.device;
        TS_DrawDesktop();
        int x = 0, y = 0;
        ASSERT_TRUE(screen.Find(c.heading, &x, &y));
        // Click the field under the heading (past its symbol), type, Enter: each step taken
        // before the next, as the typed text arrives only once editing has begun.
        screen.MoveMouseToCell(x + 3, y + 1);
        screen.Click(1);
        Dispatch(window);
        // One event is sent for each character, so "/opt/patches" becomes twelve, all queued
        // before the next Dispatch hands them over.
        for (const char *ch = c.typed; *ch != '\0'; ++ch) {
            const char one[2] = {*ch, '\0'};
            screen.Type(one); // a text event gives its first character
        }
        Dispatch(window);
        screen.Key(SDL_SCANCODE_RETURN);
        Dispatch(window);
        EXPECT_EQ(StringSetting(c.variable), c.typed);
    }
}

#if FENLOW_TESTS_POSIX
// The desktop's opener is xdg-open from PATH on POSIX, which a test can stand in for.

// A stand-in for the desktop's opener on PATH, recording its arguments and ending with status.
std::string FakeOpener(const fixtures::TempDir &dir, int status)
{
    std::string path = dir.file("xdg-open");
    // The script writes one argument to a line. Quoting "$@" keeps a path with a space on a single
    // line, and ">" replaces the record of the previous run. The record's path stands in single
    // quotes, so it must not contain one itself.
    EXPECT_TRUE(fixtures::WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                              dir.file("opened.txt") + "'\nexit " +
                                              std::to_string(status) + "\n"));
    // The script must be executable, or a search of PATH will not run it.
    EXPECT_EQ(chmod(path.c_str(), 0700), 0);
    return path;
}

TEST_F(SoundDialogTest, MusicPacks_OpensTheFolderOrSaysItCouldNot)
{
    Bind(0);
    M_AssignVariableText("music_pack_path", "/home/player/music packs");
    TS_Window *window = Open();
    fixtures::TempDir bin;
    // PATH holds this one directory, so a real xdg-open on the host cannot be started. The
    // variable is declared after bin and so is destroyed before it.
    fixtures::ScopedEnv path("PATH", bin.path().c_str());

    FakeOpener(bin, 0);
    ASSERT_EQ(shelltest::Press(window, 'm'), 1);
    // Read straight after the key press, so the opener must have finished by the time Press
    // returns. The failure case below needs the same, as it depends on the exit status.
    EXPECT_EQ(ReadFile(bin.file("opened.txt")), "/home/player/music packs\n");
    EXPECT_EQ(TS_TopWindow(), window) << "no message on success";

    // A path read from the file never reaches the opener as one of its options.
    M_AssignVariableText("music_pack_path", "--help");
    ASSERT_EQ(shelltest::Press(window, 'm'), 1);
    EXPECT_EQ(ReadFile(bin.file("opened.txt")), "./--help\n");

    // Rewrites the same script to end with status 4; a status other than 0 is what brings up the
    // error message.
    FakeOpener(bin, 4);
    ASSERT_EQ(shelltest::Press(window, 'm'), 1);
    TS_Window *message = TS_TopWindow();
    ASSERT_NE(message, window);
    EXPECT_STREQ(message->title, "Error");
    EXPECT_EQ(shelltest::FirstLabelText(message), "Failed to open music pack directory.");
    dialogtest::MaybeSave(screen, "sound-music-packs-error");
    shelltest::Press(message, TS_KEY_ESCAPE);
    EXPECT_EQ(TS_TopWindow(), window) << "the dialog goes on";
}
#endif

// --- Binding and the files ---------------------------------------------------------------------

TEST(SoundSettingsTest, DefaultsDependOnTheGame)
{
    // Expected defaults for each game. Game 3 stands apart: its music volume is 13, not equal to
    // its effects volume, and it alone has the voice settings.
    struct Case {
        int game;
        int sfx, music, pitch;
        bool voices;
    } cases[] = {
        {0, 8, 8, 0, false}, {1, 10, 10, 1, false}, {2, 10, 10, 1, false}, {3, 8, 13, 0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(game_entries[c.game].name);
        // Yields the text of both saved files, the main one first, so the checks cover which file
        // a setting lands in as well as its value.
        auto [main_file, extra_file] = ReadAndSave(c.game, BindSoundSettings);
        // The padding before the number and the line end after it make the match exact: an
        // expected 8 matches neither 18 nor 80.
        EXPECT_THAT(main_file,
                    HasSubstr("sfx_volume                    " + std::to_string(c.sfx) + "\n"));
        EXPECT_THAT(main_file,
                    HasSubstr("music_volume                  " + std::to_string(c.music) + "\n"));
        EXPECT_THAT(extra_file,
                    HasSubstr("snd_pitchshift                " + std::to_string(c.pitch) + "\n"));
        if (c.voices) {
            EXPECT_THAT(main_file, HasSubstr("show_talk                     1\n"));
            EXPECT_THAT(main_file, HasSubstr("voice_volume                  15\n"));
        } else {
            // For the other games these names must be missing from the file altogether, not just
            // hold another value.
            EXPECT_THAT(main_file, Not(HasSubstr("show_talk")));
            EXPECT_THAT(main_file, Not(HasSubstr("voice_volume")));
        }
        for (const char *line :
             {"snd_sfxdevice                 3\n", "snd_musicdevice               3\n",
              "snd_channels                  8\n", "snd_sbport                    0\n",
              "snd_mport                     0\n"})
            EXPECT_THAT(main_file, HasSubstr(line));
        // These lines also fix how each kind of value is written: strings in quotes even when
        // empty, the scale with six decimals and the port in hexadecimal.
        for (const char *line :
             {"snd_samplerate                44100\n", "use_libsamplerate             1\n",
              "libsamplerate_scale           1.000000\n", "gus_ram_kb                    1024\n",
              "gus_patch_path                \"\"\n", "timidity_cfg_path             \"\"\n",
              "winmm_midi_device             \"\"\n", "winmm_complevel               1\n",
              "winmm_reset_type              1\n", "winmm_reset_delay             0\n",
              "snd_maxslicetime_ms           28\n", "snd_musiccmd                  \"\"\n",
              "snd_dmxoption                 \"-opl3\"\n",
              "snd_cachesize                 67108864\n", "opl_io_port                   0x388\n"})
            EXPECT_THAT(extra_file, HasSubstr(line));
    }
}

} // namespace
