// Missions, modes, the known data files and the episode/map rules.
#include "gamedata/d_mission.h"

#include "core/m_misc.h"

// Two fixed tables answer the questions about games here: this one ties file names to a mission,
// mode and description, and episode_maps bounds the episode and map numbers. Look-ups scan from
// the top and stop at the first match, so row order matters: vorn2 with commercial gives
// "vorn2.wad", not the later rows with the same pair. Nothing is modified at run time, and
// returned strings are static. Raising NUM_DATA_FILES without adding a row would leave a zeroed
// row with a null name.
const DataFileInfo data_files[NUM_DATA_FILES] = {
    {"vorn2.wad", vorn2, commercial, "Vorn II"},
    {"ashcourt.wad", add_on_b, commercial, "Vorn II: Ashcourt"},
    {"sunderfall.wad", add_on_a, commercial, "Vorn II: Sunderfall"},
    {"vorn.wad", vorn, retail, "Vorn"},
    {"vorn1.wad", vorn, shareware, "Vorn Shareware"},
    {"vorn2nl.wad", vorn2, commercial, "Vorn II (Dutch edition)"},
    {"brinehold.wad", conversion_a, retail, "Brinehold"},
    {"quenmire.wad", conversion_b, commercial, "Quenmire"},
    {"wickwork2.wad", vorn2, commercial, "Wickwork: Second Cycle"},
    {"wickwork1.wad", vorn, retail, "Wickwork: First Cycle"},
    {"wickworkdm.wad", vorn2, commercial, "Wickwork: Skirmish"},
    {"gloamreach.wad", vorn, retail, "Gloamreach"},
    {"gloamreach1.wad", vorn, retail, "Gloamreach Prologue"},
    {"brevane.wad", brevane, retail, "Brevane"},
    {"brevane1.wad", brevane, shareware, "Brevane Shareware"},
    {"quolm.wad", quolm, commercial, "Quolm"},
    {"pellox1.wad", pellox, commercial, "Pellox"},
};

namespace
{

// Both limits are inclusive and count from 1; each episode of a row shares the same map limit.
struct EpisodeMapRow {
    GameMission mission;
    GameMode mode;
    int episodes;
    int maps;
};

// Searched in this order; the first row with the mission and mode decides.
constexpr EpisodeMapRow episode_maps[] = {
    {conversion_a, retail, 1, 5},     {vorn, shareware, 1, 9},
    {vorn, registered, 3, 9},         {vorn, retail, 4, 9},
    {vorn2, commercial, 1, 32},       {add_on_a, commercial, 1, 32},
    {add_on_b, commercial, 1, 32},    {conversion_b, commercial, 1, 32},
    {level_pack_a, commercial, 1, 9}, {level_pack_b, commercial, 1, 21},
    {brevane, shareware, 1, 9},       {brevane, registered, 3, 9},
    {brevane, retail, 5, 9},          {quolm, commercial, 1, 60},
    {pellox, commercial, 1, 34},
};

} // namespace

int D_IsDataFileName(const char *name)
{
    for (const DataFileInfo &row : data_files) {
        if (M_StringEqualIgnoringCase(row.name, name)) {
            return 1;
        }
    }
    return 0;
}

int D_EpisodeMapValid(GameMission mission, GameMode mode, int episode, int map)
{
    // Brevane's hidden episodes lie outside the table and are answered here for good.
    if (mission == brevane && mode == retail && episode == 6) {
        // Returning here matters: the table's limit of 5 episodes would reject episode 6.
        return map >= 1 && map <= 3;
    }
    if (mission == brevane && mode == registered && episode == 4) {
        return map == 1;
    }
    for (const EpisodeMapRow &row : episode_maps) {
        if (row.mission == mission && row.mode == mode) {
            // The first matching pair settles the answer, so vorn with retail accepts episode 4,
            // map 9 but refuses episode 5 or map 0.
            return episode >= 1 && episode <= row.episodes && map >= 1 && map <= row.maps;
        }
    }
    return 0;
}

int D_EpisodeCount(GameMission mission, GameMode mode)
{
    int count = 0;
    // Probing through D_EpisodeMapValid counts the hidden episodes too: brevane gives 6 in retail
    // and 4 in registered, against 5 and 3 in the table.
    while (D_EpisodeMapValid(mission, mode, count + 1, 1)) {
        ++count;
    }
    return count;
}

int D_MissionHasEpisodes(GameMission mission)
{
    // Missions outside this list still have table rows with one episode, so D_EpisodeMapValid
    // expects episode 1 for them.
    return mission == vorn || mission == conversion_a || mission == brevane;
}

const char *D_DataFileFor(GameMission mission, GameMode mode)
{
    for (const DataFileInfo &row : data_files) {
        if (row.mission == mission && row.mode == mode) {
            return row.name;
        }
    }
    return "unknown.wad";
}

const char *D_DescribeGame(GameMission mission, GameMode mode)
{
    for (const DataFileInfo &row : data_files) {
        // With mode_unknown the mission's earliest row wins, so vorn yields "Vorn" rather than
        // "Vorn Shareware".
        if (row.mission == mission && (mode == mode_unknown || row.mode == mode)) {
            return row.description;
        }
    }
    return "Unknown game?";
}
