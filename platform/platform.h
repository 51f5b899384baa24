// platform: everything this program asks of the operating system, and the only place where
// Windows and POSIX differ. posix/platform_posix.cpp and win32/platform_win32.cpp implement this
// list in this order; the device queries' test overrides are shared, in devices.cpp, in front of
// each system's answers. Paths and texts are UTF-8; strings returned "new" are freed with free().
#pragma once

#include <cstddef>
#include <cstdint>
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
// errno values of this layer beside the system's own; PL_ErrorText gives their reasons.
constexpr int PL_ENOTREGULAR = 1001;  // a FIFO, a device, a socket where a file must be
constexpr int PL_EFOREIGNLINK = 1002; // a symbolic link of another user on the way to the file
// The reason for an errno value, as text to show to the player. Static storage; never NULL.
const char *PL_ErrorText(int error);

// As fopen, for regular files only: a directory fails with EISDIR, anything else that is not a
// regular file (a FIFO, a device) with PL_ENOTREGULAR, before anything could block on it; errno
// tells why on every failure. A write mode empties a file only once it is known to be regular.
FILE *PL_OpenFile(const char *path, const char *mode);
// 0 on success, -1 (errno set) on failure.
int PL_RemoveFile(const char *path);
int PL_MakeDirectory(const char *path);
// Calls visit with each name in the folder at path (not "." or ".."), in no set order, with the
// user data. 0 on success; -1 with errno set when the folder cannot be read (ENOENT for a missing
// one): one failed call, nothing visited.
int PL_ListDirectory(const char *path, void (*visit)(const char *name, void *user_data),
                     void *user_data);
// 1 when the two file names name the same file in one folder: equal bytes on POSIX, equal but for
// the letter case of ASCII letters on Windows.
int PL_SameFileName(const char *a, const char *b);
// Creates or truncates a private file for writing ("w" or "wb"): readable by the user only, and
// never through a symbolic link. NULL (errno set) on failure.
FILE *PL_CreatePrivateFile(const char *path, const char *mode);

// How PL_SaveFile treats its path.
enum {
    // A file of the player's: a symbolic link is followed only when it belongs to this user (or to
    // the superuser) and leads to a regular or missing file; the old file's permissions (and,
    // for the superuser, owner and group) are kept, a new file gets 0666 less the umask; the
    // data reach the disk before the new file takes the old one's place.
    PL_SAVE_SETTINGS = 0,
    // A scratch copy: a link at the path is replaced, never followed; readable by the user only;
    // not flushed to disk.
    PL_SAVE_SCRATCH = 1,
};
// Replaces the file at path with length bytes of text (line ends "\n"; Windows writes them as
// CR LF). The text goes to a new file beside the target, which then takes the target's place in
// one step, so that the path always names either the old or the whole new file. When the folder
// cannot take a new file but the old file may be written (settings only), it is rewritten in
// place, and its old contents are put back if that fails. Anything but a regular or missing file
// is refused (PL_ENOTREGULAR). 0 on success; -1 with errno set on failure, when no temporary file
// is left behind and the old file is as it was (a failure to flush the folder after the move
// leaves the whole new file).
// The temporary files that earlier saves of the same file left behind when they were killed
// ("NAME.new-" and six letters or digits on POSIX, "NAME.new" with a process number on Windows,
// beside the file the save writes) are removed first: only regular files, on POSIX only this
// user's, and never one that a save still running in another process holds open.
int PL_SaveFile(const char *path, const char *text, size_t length, int how);

// The steps of a save, in their order, for the tests' failure hooks. A save in place opens the
// file at the create step.
enum {
    PL_SAVE_STEP_CREATE,
    PL_SAVE_STEP_WRITE,
    PL_SAVE_STEP_FLUSH,
    PL_SAVE_STEP_CLOSE,
    PL_SAVE_STEP_RENAME,
    PL_SAVE_STEP_FOLDER_FLUSH,
    PL_SAVE_STEP_COUNT,
};
// Test support: every following save fails at step with the errno value error (error 0 removes
// the hook), or, with kill set, the process ends itself at once (SIGKILL on POSIX) just before
// that step, as a power cut would. A step of -1 removes both hooks.
void PL_SetSaveFailureForTest(int step, int error, int kill);
// --- Folders -------------------------------------------------------------------------------
// New string: the per-user folder for the configuration files of the program called name
// ("fenlow-quolm"), ending in a separator, when the folder of the running executable cannot be
// written (a system-wide install); NULL when the executable's folder serves, as it always does on
// Windows. POSIX: $XDG_CONFIG_HOME/name/ ($HOME/.config/name/ when that is unset or relative),
// whose parent folders are created; NULL also when neither variable gives a folder.
char *PL_UserConfigFolder(const char *name);
// The folder for temporary files when TEMP does not name one: POSIX TMPDIR (when set to an
// absolute path), else "/tmp"; Windows "." (the current folder). Static storage or the
// environment's own string; valid until the environment changes.
const char *PL_DefaultTempFolder(void);

// --- The program's own folder and private temporary folders ---------------------------------
// New string: the folder that holds the running executable as the system reports it (POSIX:
// /proc/self/exe, the real file behind any link; Windows: the module path), ending in a
// separator; NULL when the system cannot tell.
char *PL_ExecutableFolder(void);
// New string: a folder for one launch's temporary files that no other user can reach, ending in
// a separator; NULL (errno set) when none can be had. *made is 1 when the folder was made by this
// call, and is then the caller's to remove (PL_RemoveFolder) once its files are gone; else 0.
// POSIX: $XDG_RUNTIME_DIR when it is an absolute path to a folder of this user's that no one else
// may enter (*made 0), else a new folder "fenlow-setup-XXXXXX" of mode 0700 made with mkdtemp in
// PL_DefaultTempFolder. Windows: PL_DefaultTempFolder as it is (*made 0).
char *PL_PrivateTempFolder(int *made);
// Removes the empty folder at path: 0 on success, -1 with errno set (ENOTEMPTY when it holds
// anything).
int PL_RemoveFolder(const char *path);
// The characters that separate the folders of a path list such as VORNWADPATH: ";" on Windows,
// ";" and ":" on POSIX (whose own path lists use ":"). Static storage.
const char *PL_PathListSeparators(void);

// --- Environment ---------------------------------------------------------------------------
// New string: the variable's value, or NULL when it is unset. Read afresh at each call (no cache).
// Names compare as on Windows: POSIX takes an exact match first, else the first variable whose
// name matches ignoring ASCII case.
char *PL_GetEnvironment(const char *name);
// 0 on success. On Windows an empty value removes the variable, as the system's runtime does.
int PL_SetEnvironment(const char *name, const char *value);
// Removes the variable; 0 on success (also when it was not set).
int PL_UnsetEnvironment(const char *name);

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
// errno is 0 afterwards once the program started, else the reason it did not (ENOENT, EACCES,
// ENOEXEC...).
// POSIX: posix_spawn of program (not searched on PATH) with the vector {program, argument};
// Windows: CreateProcessW of the command line "program" "argument", each quoted.
int PL_RunAndWait(const char *program, const char *argument);
// 0 when path names a regular file (a link is followed) that this user may run; -1 otherwise,
// errno saying why: ENOENT (nothing there), EISDIR, PL_ENOTREGULAR (a device, a FIFO), EACCES
// (POSIX: no execute permission; Windows: the file may not be opened to be run). What only a
// start can tell (a file that is no program, ENOEXEC) is left to PL_RunAndWait.
int PL_CheckRunnable(const char *path);
// New string: the command line PL_RunAndWait gives CreateProcessW for program and argument, in
// UTF-8, or NULL when the program's path cannot be quoted (it holds a double quote, which no
// Windows file name can). POSIX passes the vector as it is: NULL. For tests.
char *PL_CommandLineForTest(const char *program, const char *argument);
// Opens a document or address the desktop's way. 1 on success, 0 on failure. POSIX: xdg-open from
// PATH with the address as its only argument, success being its exit status 0; a path that begins
// with "-" is passed as "./" followed by the path, so the opener never takes it for an option.
int PL_OpenWithShell(const char *path_or_address);

// --- Windows of the screen ---------------------------------------------------------------------
// Keeps, for the rest of the run, what the system needs to make SDL's windows, so that a window
// can be made again after SDL's video subsystem was shut down (a launch closes the screen and
// may open it again). Windows: holds on to SDL's window class (SDL_RegisterApp) once SDL's
// Windows video driver has started, so that SDL's own shutdown does not unregister it, which its
// next start could not make windows of again; POSIX: nothing. Call after SDL's video started;
// once the class is held, later calls do nothing.
void PL_KeepWindowClass(void);

// --- Devices -------------------------------------------------------------------------------
// MIDI output devices: the count, read afresh at each call, and the name of one of the devices
// that count found (new string, or NULL for a bad index or a device that does not answer).
// Windows: the multimedia MIDI outputs. POSIX: the ALSA sequencer's writable MIDI ports, by port
// name; no sequencer (no /dev/snd/seq) is an empty list and no message.
int PL_MidiOutputCount(void);
char *PL_MidiOutputName(int index);
// Tests replace the device list with count names (copied; count 0 is an empty list; a NULL name
// is a device that does not answer); names NULL restores the system's list.
void PL_SetMidiOutputsForTest(const char *const *names, int count);

// Size in pixels of display 0's current mode; 1 on success, 0 when the system cannot tell. POSIX
// asks SDL, starting its video subsystem for the question when it is not running (and stopping it
// again afterwards).
int PL_DisplaySize(int *width, int *height);
// Tests fix the answer of PL_DisplaySize (ok 0 makes it fail); reset undoes the override.
void PL_SetDisplaySizeForTest(int ok, int width, int height);
void PL_ResetDisplaySizeForTest(void);

// Size in pixels of the part of display 0 that windows may use (the taskbar, the panels and the
// docks left out); 1 on success, 0 when the system cannot tell. POSIX asks SDL as PL_DisplaySize
// does; Windows takes the desktop's work area. While a test has fixed PL_DisplaySize, and not
// this answer, the fixed display size is the usable area too.
int PL_DisplayUsableSize(int *width, int *height);
// Tests fix the answer of PL_DisplayUsableSize (ok 0 makes it fail); reset undoes the override.
void PL_SetDisplayUsableSizeForTest(int ok, int width, int height);
void PL_ResetDisplayUsableSizeForTest(void);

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

// --- Input device watch --------------------------------------------------------------------
// Lets a program that sleeps until its window system has input learn of input the window system
// does not carry: game controllers, read from device files. A thread of the layer sleeps until a
// watched device file has something to read, or a device node comes or goes in the system's
// input folder (/dev/input on POSIX), and then calls wake on that thread, which must only post a
// wake-up (SDL_PushEvent). A device that comes or goes reaches the other readers somewhat later
// than the folder shows it, so wake is called again 250 ms and 1 s after it. What the watch
// drains from its own handles every other reader of the device still gets.
// 1 when the watch runs (also when it already did); 0 when the system offers none (Windows, where
// the caller keeps polling) or it cannot start.
int PL_StartInputWatch(void (*wake)(void));
// Watches these device files (the paths are copied) in place of those before; a file that cannot
// be opened for reading is left out. Nothing while the watch is stopped.
void PL_WatchInputFiles(const char *const *paths, int count);
// Stops the thread and closes its handles; nothing when stopped.
void PL_StopInputWatch(void);
// The folder whose device nodes are watched from the next start (NULL: the system's). Tests only.
void PL_SetInputFolderForTest(const char *folder);

// --- Speech --------------------------------------------------------------------------------
// The system's speech service, for players who cannot see the screen: speech-dispatcher through
// libspeechd on POSIX (the user's own voice, rate and language), SAPI 5 on Windows. Nothing here
// ever waits for the service: texts go to a queue that a worker (POSIX) or SAPI's own
// asynchronous mode (Windows) hands on, and an idle program gets no wake-up from it.
enum {
    PL_SPEAK_INTERRUPT = 1, // stops what is being said and drops what waits, then speaks
    PL_SPEAK_CHARACTER = 2, // the text is one typed or erased character
};
// Starts speech. 1 when it is on (or already was); 0 when the service cannot be reached, after
// one line on standard error saying why. A failure found later (the service refuses the
// connection or goes away) turns speech off with one such line too. With a test sink installed
// it always succeeds and touches no service.
int PL_SpeechOpen(void);
// Stops speech and lets go of the service; nothing when it is off.
void PL_SpeechClose(void);
// 1 while speech is on.
int PL_SpeechIsOpen(void);
// Speaks UTF-8 text with PL_SPEAK_* flags; nothing while speech is off or for an empty text. A
// byte that starts no valid UTF-8 sequence is spoken as U+FFFD.
void PL_Speak(const char *text, int flags);
// 1 when the desktop reports a running screen reader: the session bus's accessibility status
// (ScreenReaderEnabled) on POSIX, asked only when a session bus is given; SPI_GETSCREENREADER on
// Windows. 0 otherwise, and whenever the question cannot be asked.
int PL_ScreenReaderRunning(void);
// Test support: every text PL_Speak would send goes to sink instead, synchronously, with its
// flags and user_data; none removes the sink (and closes speech that the sink opened).
typedef void (*PL_SpeechSink)(const char *text, int flags, void *user_data);
void PL_SetSpeechSinkForTest(PL_SpeechSink sink, void *user_data);

// --- Server search: socket waits, interface broadcasts, name look-up ----------------------------
// A socket as the system knows it: a POSIX descriptor or a Winsock SOCKET.
typedef intptr_t PL_Socket;
// 1 when socket is a UDP socket of this process bound to the local port (host byte order).
int PL_SocketIsUdpOnPort(PL_Socket socket, int port);
// Asks for a receive buffer of bytes for the socket (POSIX: past the system's ceiling when the
// process may); the size the system reports afterwards, or -1 when it cannot be read.
int PL_SocketSetReceiveBuffer(PL_Socket socket, int bytes);
// Waits up to timeout_ms for a datagram on the socket: 1 when one waits, 0 when none came, -1
// when the socket cannot be waited on. Safe on one thread while another sends through it.
int PL_SocketWaitReadable(PL_Socket socket, int timeout_ms);
// Fills out with up to max IPv4 broadcast addresses (host byte order, 10.0.0.255 is 0x0A0000FF)
// of the local interfaces' subnets, one per interface address with a netmask of /30 or wider:
// the address with every host bit set. Returns the count; 0 when the system cannot tell.
// POSIX: getifaddrs; Windows: GetAdaptersAddresses.
int PL_InterfaceBroadcasts(uint32_t *out, int max);
// Looks up the first IPv4 address of a host name (getaddrinfo); blocks for as long as the name
// service takes. 1 with *address (host byte order); 0 with *reason a new string saying why.
int PL_ResolveHostNow(const char *host, uint32_t *address, char **reason);

// An asynchronous look-up (platform/lookup.cpp, shared): PL_ResolveHostNow on a thread of its
// own, which the caller polls and may give up at any time.
struct PL_Lookup;
// Most look-up threads alive at once, given-up ones included (a hung name service keeps a
// thread until the system's own time-out).
constexpr int PL_MAX_LOOKUP_THREADS = 8;
// Starts looking host up while fewer than PL_MAX_LOOKUP_THREADS - keep_free look-up threads are
// alive, so that a caller can keep keep_free threads for look-ups that must not wait behind the
// others (0 lets it take any). NULL when that many are alive or no thread can be started: try
// again later (PL_LookupThreadsAlive tells the two apart: 0 alive means no thread could start).
PL_Lookup *PL_LookupStart(const char *host, int keep_free);
// 0 while the look-up runs; 1 with *address when the name resolved; -1 with *reason a new string
// when it did not. The look-up stays the caller's until PL_LookupEnd.
int PL_LookupPoll(PL_Lookup *lookup, uint32_t *address, char **reason);
// Ends the caller's interest: a finished look-up is freed at once, a running one when its thread
// returns (which then delivers nothing). NULL is ignored.
void PL_LookupEnd(PL_Lookup *lookup);
// Look-up threads alive now, given-up ones included.
int PL_LookupThreadsAlive(void);
