// m_argv: the program's own copy of the argument list, the option search every module reads
// options through, response-file expansion and the executable's directory.
#pragma once

// The argument list; entry 0 is the program path as given. Both are replaced, never edited in
// place, when the list is rewritten. Slots after the last entry may exist and hold no string.
extern char **myargv;
extern int myargv_count;

// Capacity of the array that response-file expansion builds (at most 99 entries result).
constexpr int MAX_ARGUMENTS = 100;

// Directory part of myargv[0] followed by the platform's separator; when myargv[0] has no
// directory part (a bare name found through PATH), the folder of the running executable as the
// system reports it (PL_ExecutableFolder), or "." and the separator when the system cannot tell.
// Set by M_RecordExeDirectory; owned by this module for the program's life.
extern char *exe_directory;

// Position (1 or more) of the first argument equal to name, ignoring letter case; 0 if absent.
int M_ArgIndex(const char *name);
// As M_ArgIndex, but only positions that have at least n arguments after them match.
int M_ArgIndexWithValues(const char *name, int n);
// 1 when M_ArgIndex would find name, else 0.
int M_ArgPresent(const char *name);

// Expands "@file" arguments and "-response file" options in place (fatal errors on bad files).
// A "@" file's first token is not expanded again, its later tokens are; "-response" becomes "-_"
// and is honoured inside response files too. The list never exceeds 99 entries.
void M_ExpandResponseFiles(void);
// Replaces the argument at position by the tokens of the file at path (white-space separated,
// double quotes group up to the next quote on the same line, no escapes). A file that does not
// open, or is not a regular file (a FIFO, a device), prints "\nNo such response file! %s: %s\n"
// with the path and the reason and ends the program with status 1; an unclosed quote, a short
// read or too many arguments is a fatal error.
void M_LoadResponseFile(int position, const char *path);

// The file-name part of myargv[0]: a pointer into it, valid while myargv is unchanged.
const char *M_ExecutableBaseName(void);
// Sets exe_directory from myargv[0].
void M_RecordExeDirectory(void);

// Replaces myargv with copies of the given arguments (count entries), freeing the old list; used
// by tests to set a command line (with "-nogui" for fatal paths).
void M_SetArguments(int count, const char *const *arguments);
