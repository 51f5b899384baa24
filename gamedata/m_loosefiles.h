// m_loosefiles: turns a command line made only of dropped files (absolute paths) into the option
// groups the game understands: "-iwad" main data file, "-merge" data files, "-deh" patches and
// "-playdemo" demo, and refuses arguments that no response file could pass on to the game. Owns
// the two run-long marks "a main data file taken" and "a demo taken".
#pragma once

#include <string>

// Rewrites myargv and myargv_count when every argument after the program name is an absolute
// file path (drive path, network path, or on systems with '/' as separator a path beginning with
// '/'); otherwise leaves them unchanged. The strings are reused; "-iwad", "-merge", "-deh" and
// "-playdemo" are new copies. The new array (malloc'd, one NULL slot after the last entry) replaces
// the old one, which is freed with free().
void M_ReorderLooseFiles(void);

// 1 when arg can be written on a line of a response file so that the game's reader
// (M_LoadResponseFile) gives it back as exactly one argument; 0 when it holds a double quote or a
// line break (LF or CR), which that reader, having no escape character, cannot keep inside one.
int M_ResponseFileCanHold(const char *arg);

// 1 when a value that the setup itself writes on a line of a response file, after the file's
// first token, comes back from the game's reader as exactly itself: M_ResponseFileCanHold, and
// it neither begins with "@" nor is "-response" (letter case aside), which the reader would take
// as the name of a further response file and replace by that file's contents; else 0.
int M_ResponseFileCanHoldValue(const char *arg);

// Why arg cannot go into a response file (M_ResponseFileCanHoldValue), for a message that names
// it: "The name '...' cannot be passed on to the game: " and the reason, line breaks in the name
// shown as "\n" and "\r"; "" when it can.
std::string M_ResponseFileRefusal(const char *arg);

// Every argument after the program name travels to the game in a response file: the first one
// that cannot (M_ResponseFileCanHold) is a fatal error at start-up that names it, line breaks
// shown as "\n" and "\r", before anything is written anywhere.
void M_RefuseArgumentsNoResponseFileCanHold(void);

// Test support: clears the two marks, as at program start.
void M_ResetLooseFileMarksForTest(void);
