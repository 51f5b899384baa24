// The extended options and compatibility switches: each game's extra file holds exactly the
// options its engine understands, with their defaults, and read values are written back.
#include "setup/compatibility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/setup/dialog_fixture.h"
#include "tests/setup/shell_fixture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace
{

// The extra file saved after reading extra_text, with only this part's rows bound.
std::string SaveExtra(GameMission mission, const char *extra_name, const std::string &extra_text)
{
    // Names the mission and the extra file directly, for combinations that have no entry in
    // game_entries.
    return dialogtest::ReadAndSave(mission, "main.cfg", extra_name, BindExtendedSettings, "",
                                   extra_text)
        .extra_file;
}

// Takes an index into game_entries instead. Without extra_text no option is given a value, so the
// saved rows show the defaults.
std::string SaveExtra(int game, const std::string &extra_text = "")
{
    return dialogtest::ReadAndSave(game, BindExtendedSettings, "", extra_text).extra_file;
}

// The names of the rows of a saved file, autoload_path (always bound) left out.
std::set<std::string> RowNames(const std::string &file)
{
    // A set drops order and repetition, so tests that compare these names say nothing about where
    // a row stands or what value it has.
    std::set<std::string> names;
    std::istringstream lines(file);
    std::string name, rest;
    // The extraction takes the first word of a line and getline swallows the remainder, so a value
    // containing blanks is not mistaken for another name.
    while (lines >> name && std::getline(lines, rest))
        if (name != "autoload_path")
            names.insert(name);
    return names;
}

TEST(ExtendedSettingsTest, EachGameSavesExactlyItsOwnOptions)
{
    // Name and the games that keep it: Vorn, Brevane, Quolm, Pellox.
    const struct {
        const char *name;
        // One character per game, in the order of game_entries, with a blank where the game lacks
        // the option: "VB  " means games 0 and 1. The text is indexed by game number, so it must
        // keep all four columns.
        const char *games;
    } options[] = {
        {"fenlow_automapoverlay", "V  P"},  {"fenlow_automaprotate", "V  P"},
        {"fenlow_automapstats", "VB  "},    {"fenlow_bobfactor", "VBQP"},
        {"fenlow_brightmaps", "VBQ "},      {"fenlow_btusetimer", "V   "},
        {"fenlow_centerweapon", "VBQP"},    {"fenlow_coloredblood", "V   "},
        {"fenlow_coloredhud", "V   "},      {"fenlow_crosshair", "VBQP"},
        {"fenlow_crosshairhealth", "V  P"}, {"fenlow_crosshairtarget", "V   "},
        {"fenlow_crosshairtype", "VBQ "},   {"fenlow_crosshaircolor", " BQ "},
        {"fenlow_defaultskill", "VBQP"},    {"fenlow_demobar", "V   "},
        {"fenlow_demotimer", "V   "},       {"fenlow_demotimerdir", "V   "},
        {"fenlow_extautomap", "V   "},      {"fenlow_flipcorpses", "V   "},
        {"fenlow_fpslimit", "VBQP"},        {"fenlow_freeaim", "V   "},
        {"fenlow_freelook", "VBQP"},        {"fenlow_gamma", "V   "},
        {"fenlow_hires", "VBQP"},           {"fenlow_jump", "V   "},
        {"fenlow_leveltime", "VB P"},       {"fenlow_lvlwpnsnd", " B  "},
        {"fenlow_mouselook", "V  P"},       {"fenlow_neghealth", "V   "},
        {"fenlow_overunder", "V   "},       {"fenlow_pitch", "V   "},
        {"fenlow_playercoords", "VBQP"},    {"fenlow_secretmessage", "VB  "},
        {"fenlow_smoothlight", "V  P"},     {"fenlow_smoothmap", "V  P"},
        {"fenlow_soundfix", "V  P"},        {"fenlow_soundfull", "V  P"},
        {"fenlow_soundmono", "VBQP"},       {"fenlow_statsformat", "V   "},
        {"fenlow_translucency", "VBQ "},    {"fenlow_uncapped", "VBQP"},
        {"fenlow_vsync", "VBQP"},           {"fenlow_widescreen", "VBQP"},
    };
    // Totals kept apart from the table, so that a letter lost or added in one of its columns is
    // noticed. For example, 42 of the 44 options are Vorn's; the other two are
    // fenlow_crosshaircolor and fenlow_lvlwpnsnd.
    const size_t extended_counts[NUM_GAME_ENTRIES] = {42, 20, 16, 21};
    for (int game = 0; game < NUM_GAME_ENTRIES; ++game) {
        SCOPED_TRACE(game_entries[game].name);
        std::set<std::string> expected;
        for (const auto &option : options)
            if (option.games[game] != ' ')
                expected.insert(option.name);
        // Must come before the two compatibility switches are added, since the totals cover the
        // table alone.
        EXPECT_EQ(expected.size(), extended_counts[game]);
        // Games other than Vorn save the two switches as well, so Quolm's file is expected to hold
        // 16 + 2 = 18 names.
        if (game != 0) {
            expected.insert("vanilla_savegame_limit");
            expected.insert("vanilla_demo_limit");
        }
        EXPECT_EQ(RowNames(SaveExtra(game)), expected);
    }
}

TEST(ExtendedSettingsTest, AMissionOfNoGameHereKeepsOnlyTheCompatibilitySwitches)
{
    // The mission overload is needed here because this mission has no index in game_entries to
    // pass.
    EXPECT_EQ(RowNames(SaveExtra(vorn2, "other.cfg", "")),
              (std::set<std::string>{"vanilla_savegame_limit", "vanilla_demo_limit"}));
}

TEST(ExtendedSettingsTest, VornDropsTheCompatibilitySwitchesItReads)
{
    // Both switches are read as 1, a value other than their default, yet neither may reappear in
    // the saved file; the shared prefix covers both in one check.
    std::string saved = SaveExtra(0, "vanilla_savegame_limit 1\nvanilla_demo_limit 1\n");
    EXPECT_THAT(saved, Not(HasSubstr("vanilla_")));
    // The contrast: Quolm keeps the 1 it read and writes the switch that was not given as 0. The
    // text spans two lines, so it also requires the two rows to be adjacent and in this order.
    EXPECT_THAT(SaveExtra(2, "vanilla_savegame_limit 1\n"),
                HasSubstr("vanilla_savegame_limit        1\nvanilla_demo_limit            0\n"));
}

TEST(ExtendedSettingsTest, DefaultsAndReadValuesAreWrittenBack)
{
    // Only two rows are given, so the remaining lines checked below must show defaults. Each
    // expected line ends with its line break, which keeps a value such as 60 from matching the
    // start of 600.
    std::string vorn = SaveExtra(0, "fenlow_fpslimit 60\nfenlow_freelook 2\n");
    for (const char *line :
         {"fenlow_gamma                  9\n", "fenlow_widescreen             1\n",
          "fenlow_extautomap             1\n", "fenlow_hires                  1\n",
          "fenlow_soundfix               1\n", "fenlow_vsync                  1\n",
          "fenlow_bobfactor              0\n", "fenlow_fpslimit               60\n",
          "fenlow_freelook               2\n"})
        EXPECT_THAT(vorn, HasSubstr(line));
    // The other games keep freelook in a field of their own, read and written the same way.
    EXPECT_THAT(SaveExtra(3, "fenlow_freelook 1\n"),
                HasSubstr("fenlow_freelook               1\n"));
    // With nothing read, the default is 0, so the 1 found for Pellox above must have come from the
    // text it read.
    EXPECT_THAT(SaveExtra(1), HasSubstr("fenlow_freelook               0\n"));
}

} // namespace
