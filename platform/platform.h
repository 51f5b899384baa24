// platform: everything this program asks of the operating system, and the only place where
// Windows and POSIX differ. posix/platform_posix.cpp and win32/platform_win32.cpp implement this
// list in this order; the device queries' test overrides are shared, in devices.cpp, in front of
// each system's answers. Paths and texts are UTF-8; strings returned "new" are freed with free().
#pragma once

#include <cstddef>
#include <cstdio>

// --- Paths -----------------------------------------------------------------------------------
// The separator written into new paths: backslash on Windows, '/' on POSIX.
char PL_DirSeparator(void);
// Suffix of executables: ".exe" on Windows, "" on POSIX.
const char *PL_ExeSuffix(void);
// New string: the running executable's full path, or NULL.
char *PL_ExecutablePath(void);

// --- Text conversion (the Windows conversion contract) -----------------------------------------
// Converts a terminated string. With out_len 0 only the needed count (terminator included) is
// returned. Returns the count written, or 0 on invalid input or a too-small buffer.
int PL_Utf8ToUtf16(const char *in, char16_t *out, int out_len);
int PL_Utf16ToUtf8(const char16_t *in, char *out, int out_len);

// --- Files ---------------------------------------------------------------------------------
// As fopen; errno tells why on failure. A directory never opens (on POSIX errno is EISDIR).
FILE *PL_OpenFile(const char *path, const char *mode);
// 0 on success, -1 (errno set) on failure.
int PL_RemoveFile(const char *path);
int PL_MakeDirectory(const char *path);
// Moves from over to, replacing to in one step. 0 on success, -1 on failure.
int PL_ReplaceFile(const char *from, const char *to);
// New string: the file a write to path should replace. The final target when path is a symbolic
// link (so links stay links), else path itself. A dangling link gives the path it names; a chain
// of links that loops gives path as given. Never NULL.
char *PL_ResolveLinks(const char *path);
// Creates or truncates a private file for writing ("w" or "wb"): readable by the user only, and
// never through a symbolic link. NULL (errno set) on failure.
FILE *PL_CreatePrivateFile(const char *path, const char *mode);

// --- Environment ---------------------------------------------------------------------------
// New string: the variable's value, or NULL when it is unset. Read afresh at each call (no cache).
// Names compare as on Windows: POSIX takes an exact match first, else the first variable whose
// name matches ignoring ASCII case.
char *PL_GetEnvironment(const char *name);
// 0 on success.
int PL_SetEnvironment(const char *name, const char *value);

// --- Registry (read only, local machine hive) ---------------------------------------------------
// New string: the plain-string value of sub_key/value_name, or NULL on any failure. POSIX answers
// from the emulation file named by FENLOW_REGISTRY_FILE (lines "sub_key|value_name|value"), and
// the Steam install path from the user's Steam folder when one exists.
char *PL_ReadRegistryString(const char *sub_key, const char *value_name);

// --- Conventional data folders -----------------------------------------------------------------
// Fills out with up to max new strings: the system's usual base folders for game data after the
// fixed list (POSIX: the XDG data folders, /usr/share/games, /usr/local/share/games). Returns the
// count (0 on Windows).
int PL_DataFolders(char **out, int max);

// --- Processes and the shell ---------------------------------------------------------------------
// Runs program with one argument, never through a shell, and waits for it. Returns its exit code,
// or -1 when it did not start or its exit code cannot be read (POSIX: also when a signal ended it).
// POSIX: posix_spawn of program (not searched on PATH) with the vector {program, argument};
// Windows: CreateProcessW of the command line "program" "argument", each quoted.
int PL_RunAndWait(const char *program, const char *argument);
// Opens a document or address the desktop's way. 1 on success, 0 on failure. POSIX: xdg-open from
// PATH with the address as its only argument, success being its exit status 0.
int PL_OpenWithShell(const char *path_or_address);

// --- Devices -------------------------------------------------------------------------------
// MIDI output devices: count, and the name of one (new string, or NULL for a bad index).
int PL_MidiOutputCount(void);
char *PL_MidiOutputName(int index);
// Tests replace the device list (names copied; count 0 restores the system's list).
void PL_SetMidiOutputsForTest(const char *const *names, int count);

// Size in pixels of display 0's current mode; 1 on success, 0 when the system cannot tell. POSIX
// asks SDL, starting its video subsystem for the question when it is not running (and stopping it
// again afterwards).
int PL_DisplaySize(int *width, int *height);
// Tests fix the answer of PL_DisplaySize (ok 0 makes it fail); reset undoes the override.
void PL_SetDisplaySizeForTest(int ok, int width, int height);
void PL_ResetDisplaySizeForTest(void);

// Dots per inch of display 0 horizontally; 1 on success, 0 when the system cannot tell.
int PL_DisplayDpi(float *dpi);
// Tests fix the answer of PL_DisplayDpi (ok 0 makes it fail); reset undoes the override.
void PL_SetDisplayDpiForTest(int ok, float dpi);
void PL_ResetDisplayDpiForTest(void);

// --- Network -------------------------------------------------------------------------------
// New string: the system's text for the error of the last failed socket call on this thread
// (POSIX: errno; Windows: the thread's last error, which Winsock sets), or NULL when none is
// recorded. Read it at once after the failure.
char *PL_SocketErrorText(void);
// Forgets the recorded error, so that a later failure is never given an older failure's reason.
void PL_ClearSocketError(void);
