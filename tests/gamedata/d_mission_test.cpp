/*
 * Pins down the table of known data files and the rules built around it: which episodes and maps
 * exist for a game and mode, and which file name or description belongs to them. The order of the
 * table's rows is part of its meaning, because lookups take the first row that fits and several
 * rows share a mission and mode. A change to that order can therefore alter lookup results as well
 * as the row checks. The tests only read, so they share no state and need no setup.
 */
#include "gamedata/d_mission.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace
{

// Four rows are vorn2 with commercial (1, 6, 9 and 11) and four are vorn with retail (4, 10, 12
// and 13). The game's own edition has to stay the first of each group, since a lookup by mission
// and mode stops there.
TEST(DataFiles, RowsHoldTheirMissionsAndModesInTableOrder)
{
    struct Row {
        GameMission mission;
        GameMode mode;
    };
    // The size comes from the header, so too many rows here will not compile, while a row missing
    // at the end is filled with zeros and compared as such. A row added to the table needs its
    // partner at the same place.
    const Row expected[NUM_DATA_FILES] = {
        {vorn2, commercial},    {add_on_b, commercial},     {add_on_a, commercial},
        {vorn, retail},         {vorn, shareware},          {vorn2, commercial},
        {conversion_a, retail}, {conversion_b, commercial}, {vorn2, commercial},
        {vorn, retail},         {vorn2, commercial},        {vorn, retail},
        {vorn, retail},         {brevane, retail},          {brevane, shareware},
        {quolm, commercial},    {pellox, commercial},
    };
    for (int i = 0; i < NUM_DATA_FILES; ++i) {
        // Rows are counted from one in messages, so index 0 is reported as row 1.
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(data_files[i].mission, expected[i].mission);
        EXPECT_EQ(data_files[i].mode, expected[i].mode);
        // Ends the test on a null description, because the next line reads its first character.
        ASSERT_NE(data_files[i].description, nullptr);
        EXPECT_NE(data_files[i].description[0], '\0');
    }
}

// The row numbers count from one, as in the trace messages of the test above, hence the minus one
// when the table is indexed.
TEST(DataFiles, GamesOwnEditionsHaveTheirFixedNamesAndDescriptions)
{
    struct Row {
        int row;
        const char *name;
        const char *description;
    };
    const Row rows[] = {
        {1, "vorn2.wad", "Vorn II"},
        {4, "vorn.wad", "Vorn"},
        {5, "vorn1.wad", "Vorn Shareware"},
        {14, "brevane.wad", "Brevane"},
        {15, "brevane1.wad", "Brevane Shareware"},
        {16, "quolm.wad", "Quolm"},
        {17, "pellox1.wad", "Pellox"},
    };
    for (const Row &r : rows) {
        EXPECT_STREQ(data_files[r.row - 1].name, r.name);
        EXPECT_STREQ(data_files[r.row - 1].description, r.description);
    }
}

TEST(DataFiles, NamesAreLowerCaseWadFilesAndUnique)
{
    std::set<std::string> seen;
    for (const DataFileInfo &row : data_files) {
        const std::string name = row.name;
        for (char c : name) {
            // The cast matters: isupper is undefined for negative values, which a plain char can
            // hold.
            EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << name;
        }
        // A name of fewer than four characters makes the position wrap round to a huge value, and
        // substr then throws, which also fails the test.
        EXPECT_EQ(name.substr(name.size() - 4), ".wad") << name;
        // insert reports false in its second part when the name is already in the set.
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
    }
}

// A name one character short and one with a character too many are both refused, so neither a
// prefix nor a longer name passes. The answer is exactly 1 or 0.
TEST(DataFiles, IsDataFileNameIgnoresCaseAndWantsTheWholeName)
{
    EXPECT_EQ(D_IsDataFileName("VORN2.WAD"), 1);
    EXPECT_EQ(D_IsDataFileName("Pellox1.Wad"), 1);
    EXPECT_EQ(D_IsDataFileName("vorn2.wa"), 0);
    EXPECT_EQ(D_IsDataFileName("vorn2.wad2"), 0);
    EXPECT_EQ(D_IsDataFileName("mod.wad"), 0);
    EXPECT_EQ(D_IsDataFileName(""), 0);
}

// Each limit is tested on both sides. Episodes and maps count from one, so 0 is refused for
// either. The mode must suit the mission too: vorn2 has map 1 in commercial mode but no map at all
// in retail.
TEST(EpisodeMaps, ValidityFollowsTheTableAndBrevanesExtraEpisodes)
{
    struct Case {
        GameMission mission;
        GameMode mode;
        int episode, map;
        int valid;
    };
    // Brevane's last episodes are shorter than its others: in retail, episode 6 ends at map 3, and
    // in registered mode episode 4 has map 1 alone. Shareware gets neither of them.
    const Case cases[] = {
        {vorn, registered, 3, 9, 1},
        {vorn, registered, 4, 1, 0},
        {vorn, registered, 1, 10, 0},
        {vorn, shareware, 1, 9, 1},
        {vorn, shareware, 2, 1, 0},
        {vorn, retail, 4, 9, 1},
        {vorn, retail, 0, 1, 0},
        {vorn, retail, 1, 0, 0},
        {conversion_a, retail, 1, 5, 1},
        {conversion_a, retail, 1, 6, 0},
        {vorn2, commercial, 1, 32, 1},
        {vorn2, commercial, 1, 33, 0},
        {vorn2, commercial, 2, 1, 0},
        {vorn2, retail, 1, 1, 0},
        {level_pack_a, commercial, 1, 9, 1},
        {level_pack_a, commercial, 1, 10, 0},
        {level_pack_b, commercial, 1, 21, 1},
        {quolm, commercial, 1, 60, 1},
        {quolm, commercial, 1, 61, 0},
        {pellox, commercial, 1, 34, 1},
        {pellox, commercial, 1, 35, 0},
        {brevane, retail, 5, 9, 1},
        {brevane, retail, 6, 3, 1},
        {brevane, retail, 6, 4, 0},
        {brevane, retail, 6, 0, 0},
        {brevane, retail, 7, 1, 0},
        {brevane, registered, 4, 1, 1},
        {brevane, registered, 4, 2, 0},
        {brevane, registered, 3, 9, 1},
        {brevane, shareware, 4, 1, 0},
        {brevane, shareware, 6, 1, 0},
        {pellox, shareware, 1, 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(D_EpisodeMapValid(c.mission, c.mode, c.episode, c.map), c.valid)
            << "mission " << c.mission << " mode " << c.mode << " E" << c.episode << "M" << c.map;
    }
}

// The counts agree with the validity cases above. Brevane registered gives 4 because E4M1 is valid
// although E4M2 is not, and vorn2 in retail gives 0 because even E1M1 is refused.
TEST(EpisodeMaps, EpisodeCountStopsAtTheFirstEpisodeWithoutAMapOne)
{
    EXPECT_EQ(D_EpisodeCount(vorn, retail), 4);
    EXPECT_EQ(D_EpisodeCount(vorn, registered), 3);
    EXPECT_EQ(D_EpisodeCount(vorn, shareware), 1);
    EXPECT_EQ(D_EpisodeCount(brevane, retail), 6);
    EXPECT_EQ(D_EpisodeCount(brevane, registered), 4);
    EXPECT_EQ(D_EpisodeCount(brevane, shareware), 1);
    EXPECT_EQ(D_EpisodeCount(vorn2, commercial), 1);
    EXPECT_EQ(D_EpisodeCount(vorn2, retail), 0);
}

// Having episodes is not the same as a count above zero: vorn2 counts one episode in commercial
// mode and still answers 0 here.
TEST(Missions, OnlyVornConversionAAndBrevaneHaveEpisodes)
{
    const GameMission with[] = {vorn, conversion_a, brevane};
    const GameMission without[] = {vorn2, add_on_a, add_on_b,     conversion_b,
                                   quolm, pellox,   level_pack_a, level_pack_b};
    for (GameMission m : with) {
        EXPECT_EQ(D_MissionHasEpisodes(m), 1) << m;
    }
    for (GameMission m : without) {
        EXPECT_EQ(D_MissionHasEpisodes(m), 0) << m;
    }
}

// Of the four vorn2 commercial rows the first one supplies the name. A pair without a row gets
// "unknown.wad" and not null; vorn registered is such a pair, even though its maps are valid.
TEST(Missions, DataFileForTakesTheFirstMatchingRow)
{
    EXPECT_STREQ(D_DataFileFor(vorn2, commercial), "vorn2.wad");
    EXPECT_STREQ(D_DataFileFor(vorn, retail), "vorn.wad");
    EXPECT_STREQ(D_DataFileFor(vorn, shareware), "vorn1.wad");
    EXPECT_STREQ(D_DataFileFor(add_on_a, commercial), data_files[2].name);
    EXPECT_STREQ(D_DataFileFor(pellox, commercial), "pellox1.wad");
    EXPECT_STREQ(D_DataFileFor(vorn, registered), "unknown.wad");
    EXPECT_STREQ(D_DataFileFor(level_pack_a, commercial), "unknown.wad");
}

// mode_unknown fits every mode, so vorn then takes row 4, "Vorn", ahead of the shareware row 5. A
// known mode has to match exactly: Pellox has a commercial row only, so asking for shareware finds
// nothing.
TEST(Missions, DescribeGameMatchesAnyModeOnlyWhenTheModeIsUnknown)
{
    EXPECT_STREQ(D_DescribeGame(quolm, mode_unknown), "Quolm");
    EXPECT_STREQ(D_DescribeGame(pellox, shareware), "Unknown game?");
    EXPECT_STREQ(D_DescribeGame(vorn, shareware), "Vorn Shareware");
    EXPECT_STREQ(D_DescribeGame(vorn, mode_unknown), "Vorn");
    EXPECT_STREQ(D_DescribeGame(brevane, shareware), "Brevane Shareware");
    EXPECT_STREQ(D_DescribeGame(conversion_b, mode_unknown), data_files[7].description);
    EXPECT_STREQ(D_DescribeGame(level_pack_b, mode_unknown), "Unknown game?");
}

} // namespace
