// m_config: the two fixed tables of configuration variables (main file and extra file), binding
// their rows to program variables, reading and writing both files in the engine's plain-text
// format, and the configuration, savegame and music pack directories. Only bound rows are read
// or written, so each game's files hold only that game's settings.
#pragma once

// Kinds of configuration variable (the `kind` field).
enum {
    DEFAULT_INT = 0,     // int, written "%i"
    DEFAULT_INT_HEX = 1, // int, written "0x%x"
    DEFAULT_STRING = 2,  // char *, written inside double quotes
    DEFAULT_FLOAT = 3,   // float, written "%f"
    DEFAULT_KEY = 4,     // int holding a key code, written as a scan code
};

// One table row. Rows live for the whole run; pointers to them stay valid.
struct ConfigVariable {
    const char *name;     // name in the file, compared case-sensitively
    void *location;       // bound program variable (int *, float * or char **); NULL until bound
    int kind;             // DEFAULT_*
    int stored_scan_code; // key kind: the number last read from the file; 0 when none was read
    int translated_key;   // key kind: the key code that stored_scan_code gave when it was read
    int bound;            // 1 once a binding routine has bound the row
};

struct ConfigFile {
    ConfigVariable *variables;
    int count;
    char *path; // set by M_ReadConfigFiles; owned by this module; NULL before
};

// The main file's table (86 rows) and the extra file's table (252 rows), in file order.
extern ConfigFile config_main;
extern ConfigFile config_extra;

// Scan code (index 0-127) to toolkit key code; 0 where no key is known.
extern const int scan_to_key[128];

// The row called name: config_main is searched first, then config_extra. A name in neither is a
// fatal error "Unknown configuration variable: '%s'". The row stays valid for the whole run.
ConfigVariable *M_LookupVariable(const char *name);

// Bind a row to a program variable (binding again replaces the location; the variable's value
// is never changed, and is the default written when no file sets it). A row of the wrong kind is
// an assertion failure that aborts the program, also in release builds:
//   int:    kind DEFAULT_INT, DEFAULT_INT_HEX or DEFAULT_KEY
//   float:  kind DEFAULT_FLOAT
//   string: kind DEFAULT_STRING; *location must be NULL or a terminated string
void M_LinkIntVariable(const char *name, int *location);
void M_LinkFloatVariable(const char *name, float *location);
void M_LinkStringVariable(const char *name, char **location);

// Parses text into the bound row called name by the row's kind, exactly as a value read from a
// file (but without trimming or unquoting): 1 when the row is bound, 0 (nothing changed) when
// not. A string row gets a new heap copy (malloc) that stays valid until the variable is set
// again. An int, hex or key row whose text does not begin with a number keeps its value.
int M_AssignVariableText(const char *name, const char *text);

// Current value of the bound string row called name (may be NULL when the variable holds no
// string); NULL for an unbound row or a row of another kind. Valid until the variable changes.
const char *M_VariableText(const char *name);

// Stores the two file names used by M_ReadConfigFiles (not copied: they must outlive the run).
void M_ChooseConfigFileNames(const char *main_name, const char *extra_name);

// Makes directory (copied; it should end with a separator) the configuration directory, or a
// copy of exe_directory when directory is NULL. Prints "Using %s for configuration and saves\n"
// when it is not exe_directory, and creates it.
void M_UseConfigDirectory(const char *directory);

// 1 when the configuration directory is the executable's (M_UseConfigDirectory with none), 0 when
// it is another folder, such as the per-user one.
int M_ConfigBesideExecutable(void);

// Binds "autoload_path", sets both paths ("-config" and "-extraconfig" values, else the
// configuration directory followed by the file names) and loads both files. A missing file leaves
// the bound variables as they are. A file that exists but cannot be read (no permission, not a
// regular file such as a FIFO or a device, an I/O error) is reported on standard error with its
// path and reason, listed by M_ReadFailureText, and never replaced by a later save.
void M_ReadConfigFiles(void);

// Writes every bound row of config_main to its path, then config_extra to its path, through the
// platform's safe save (PL_SaveFile with PL_SAVE_SETTINGS: a new file beside the target flushed
// to disk and moved over it; links followed only under that routine's owner rule; permissions
// kept; anything but a regular file refused). A file that cannot be saved, or that could not be
// read at start-up, is reported on standard error with its path and reason and is left as it
// was. Both files are always attempted; returns 1 when both were written, 0 when either was not
// (or has no path yet).
int M_WriteConfigFiles(void);

// As M_WriteConfigFiles to the two given paths (scratch copies: the files are created readable by
// the user only and a symbolic link at either path is replaced, never followed). The normal paths
// are in place again afterwards. Returns 1 when both were written, else 0.
int M_WriteConfigFilesTo(const char *main_path, const char *extra_path);

// The files the last M_WriteConfigFiles or M_WriteConfigFilesTo could not save: for each, its
// path on one line and the reason on the next; "" when all were saved. Valid until the next save.
const char *M_SaveFailureText(void);
// The files M_ReadConfigFiles found but could not read, in the same form; "" when none.
const char *M_ReadFailureText(void);

// New string (caller frees): the directory for saved games of the given data file ("-savedir",
// "-cdrom", "" when the configuration directory is the executable's, else a "savegames" folder
// below the configuration directory, created). Ends with a separator unless it is "".
char *M_SavegameDirectory(const char *data_file_name);

// Unless "music_pack_path" is bound and set, makes "music-packs" under the per-user preference
// folder, sets "music_pack_path" to it when bound, and writes README.txt there.
void M_SetMusicPackDir(void);

// Test support. Makes every following move of a written file over its target fail with EIO
// (fail 1) or work again (fail 0), as if the disk had failed between writing and moving.
void M_SetReplaceFailureForTest(int fail);
// Test support. Unbinds every row, clears stored scan codes, both paths, the file names and the
// configuration directory. Strings already handed out stay valid.
void M_ResetConfigForTest(void);
