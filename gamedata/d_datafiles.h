// d_datafiles: finding the games' main data files without opening them. Owns the ordered list of
// search directories (current and executable directories, the two environment variables, install
// records from the registry, the fixed legacy folders and the system's data folders), built once
// per run on first use, and the registry reads that feed it.
#pragma once

#include "gamedata/d_mission.h"

// Capacity of the search list; entries past it are dropped silently.
constexpr int MAX_DATA_SEARCH_DIRS = 128;

// Registry hives that may be read. Only the local machine hive is ever used.
enum RegistryRoot : int {
    REGISTRY_LOCAL_MACHINE = 0,
};

// Where one registry value lives.
struct RegistryValue {
    RegistryRoot root;
    const char *sub_key; // backslash-separated key path below the root
    const char *value;   // value name
};

// New string (free with free()): the plain-string value, or NULL when the key or value is
// missing, has another type or cannot be read.
char *I_ReadRegistryString(const RegistryValue *reg);

// Fills the search list, in its fixed order, unless it is built already. Later calls do nothing:
// environment variables and registry values are read once per run.
void D_BuildSearchDirs(void);

// New string (free with free()): the path under which name was found through the search list,
// trying several letter cases of it; NULL when no entry holds it. Builds the list if needed.
// An entry may name the file itself (its file-name part equal to name, ignoring case).
char *D_LocateDataFile(const char *name);

// New array (free with free(); the rows are not freed) of pointers to the data_files rows whose
// mission bit is set in mission_mask and whose file is found in the current directory or through
// D_LocateDataFile, in table order, ended by a NULL entry. Never NULL itself.
const DataFileInfo **D_FindAllDataFiles(unsigned mission_mask);

// The search list as built so far (0 entries before the first build). The strings are owned by
// this module and stay valid until the list is reset for a test.
int D_SearchDirCount(void);
const char *D_SearchDir(int index); // NULL outside 0 ... count - 1

// Test support: forgets the list so that the next use builds it again, reading the environment
// afresh (not through the run's environment cache) so that tests can vary it.
void D_ResetSearchDirsForTest(void);
