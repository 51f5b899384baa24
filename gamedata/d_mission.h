// d_mission: what the engine's games are. The content sets (missions) and editions (modes), the
// fixed table of known main data files that ties a file name to both, and the rules that say which
// episode and map numbers exist in each content set and edition.
#pragma once

// A content set. A mission mask is an unsigned int whose bit n stands for mission n.
enum GameMission : int {
    vorn = 0,          // the first Vorn game: episodes of 9 maps
    vorn2 = 1,         // the second Vorn game: one run of 32 maps
    add_on_a = 2,      // expansion set on the second Vorn game
    add_on_b = 3,      // another expansion set on the second Vorn game
    conversion_a = 4,  // conversion on the first Vorn game (one episode of 5 maps)
    conversion_b = 5,  // conversion on the second Vorn game
    brevane = 6,       // episodes of 9 maps
    quolm = 7,         // maps 1 to 60
    pellox = 8,        // maps 1 to 34
    level_pack_a = 10, // level set for the second Vorn game (9 maps); no data file names it
    level_pack_b = 11, // level set for the second Vorn game (21 maps); no data file names it
};

// An edition. mode_unknown matches every mode in D_DescribeGame.
enum GameMode : int {
    shareware = 0,
    registered = 1,
    commercial = 2,
    retail = 3,
    mode_unknown = 4,
};

// Every mission: the mask that lets all rows through.
constexpr unsigned MISSION_MASK_ALL = ~0u;

// One known main data file. Strings are static.
struct DataFileInfo {
    const char *name; // file name, lower case
    GameMission mission;
    GameMode mode;
    const char *description; // shown to the user
};

// Number of rows of data_files.
constexpr int NUM_DATA_FILES = 17;

// The known main data files in their fixed order; every list built from it keeps this order.
extern const DataFileInfo data_files[NUM_DATA_FILES];

// 1 when name equals the name of a data_files row, ignoring letter case; else 0.
int D_IsDataFileName(const char *name);

// 1 when the episode and map exist in that mission and mode, else 0 (also for an unknown pair).
int D_EpisodeMapValid(GameMission mission, GameMode mode, int episode, int map);

// The largest n such that episodes 1 ... n all have a valid map 1; 0 when episode 1 has none.
int D_EpisodeCount(GameMission mission, GameMode mode);

// 1 for missions whose levels are chosen by episode and map (vorn, conversion_a, brevane); 0 for
// those chosen by map number alone.
int D_MissionHasEpisodes(GameMission mission);

// Name of the first data_files row with that mission and mode; "unknown.wad" when none. Static.
const char *D_DataFileFor(GameMission mission, GameMode mode);

// Description of the first row with that mission and mode (any mode when mode is mode_unknown);
// "Unknown game?" when none. Static.
const char *D_DescribeGame(GameMission mission, GameMode mode);
