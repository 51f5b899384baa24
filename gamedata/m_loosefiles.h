// m_loosefiles: turns a command line made only of dropped files (absolute paths) into the option
// groups the game understands: "-iwad" main data file, "-merge" data files, "-deh" patches and
// "-playdemo" demo. Owns the two run-long marks "a main data file taken" and "a demo taken".
#pragma once

// Rewrites myargv and myargv_count when every argument after the program name is an absolute
// file path (drive path, network path, or on systems with '/' as separator a path beginning with
// '/'); otherwise leaves them unchanged. The strings are reused; "-iwad", "-merge", "-deh" and
// "-playdemo" are new copies. The new array (malloc'd, one NULL slot after the last entry) replaces
// the old one, which is freed with free().
void M_ReorderLooseFiles(void);

// Test support: clears the two marks, as at program start.
void M_ResetLooseFileMarksForTest(void);
