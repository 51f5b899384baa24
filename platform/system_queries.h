// system_queries: what each system's file (posix/, win32/) answers about the machine's devices
// and the few services the shared files ask of it.
// platform/devices.cpp puts the tests' fixed answers in front of them; nothing outside platform/
// includes this header.
#pragma once

#include <cstddef>

// Display 0's current mode; 1 on success, 0 when the system cannot tell.
int PL_SystemDisplaySize(int *width, int *height);
// The part of display 0 that windows may use; 1 on success, 0 when the system cannot tell.
int PL_SystemDisplayUsableSize(int *width, int *height);
// Display 0's horizontal dots per inch; 1 on success, 0 when the system cannot tell.
int PL_SystemDisplayDpi(float *dpi);
// The system's MIDI output devices: the count, read afresh at each call, and the name of one of
// the devices that count found (new string, NULL for a bad index or a device that does not
// answer).
int PL_SystemMidiOutputCount(void);
char *PL_SystemMidiOutputName(int index);

// Ends this process at once, with no clean-up (a power cut, as far as its files are concerned).
[[noreturn]] void PL_SystemKillSelf(void);
// The save's failure hook (platform/files.cpp): true, with errno set, when step must fail; ends
// the process when the hook says so.
bool PL_SaveStepFails(int step);

// The speech service of each system, behind platform/speech.cpp. Open answers 1 once the system
// side has taken speech on (it may still be connecting); 0 with reason filled in when it cannot.
// Later failures turn the system side off through PL_SpeechFailed.
int PL_SystemSpeechOpen(char *reason, size_t reason_size);
void PL_SystemSpeechClose(void);
void PL_SystemSpeak(const char *text, int flags);
int PL_SystemScreenReaderRunning(void);
// Called by a system side (from any thread) when the service failed after the start: writes the
// one line on standard error and marks speech off.
void PL_SpeechFailed(const char *reason);

// Runs fn(data) on a new detached thread; false when none could be started.
bool PL_SystemStartThread(void (*fn)(void *data), void *data);
