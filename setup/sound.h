// sound: the sound and music settings. Owns their program variables (with the per-game defaults),
// the "Sound configuration" dialog, the MIDI output device list it offers (rebuilt from the system
// at each opening, kept for the run), and the chip type choice kept in snd_dmxoption.
#pragma once

struct TS_Widget;

// Binds the sound variables for current_mission (voice_volume and show_talk for Pellox only),
// then gives the four paths new empty strings and sets the per-game volumes and pitch shifting.
// Called once by BindGameVariables.
void BindSoundSettings(void);

// Opens the "Sound configuration" window on top of the desktop, after reading the MIDI output
// devices again. The "pressed" callback of the main menu's "Configure Sound" button; both
// arguments are unused.
void OpenSoundDialog(TS_Widget *widget, void *user_data);

// "changed" of the chip type list: snd_dmxoption becomes "-opl3" for OPL3, "" for OPL2 (any
// other options it held are dropped).
void OnChipTypeChanged(TS_Widget *widget, void *user_data);

// "changed" of the MIDI device list: winmm_midi_device becomes a copy of the chosen name.
void OnMidiDeviceChanged(TS_Widget *widget, void *user_data);

// "pressed" of the "Music Packs" action: opens the music pack folder through the desktop, or
// shows "Failed to open music pack directory." under "Error" when that fails.
void OpenMusicPackFolder(TS_Widget *widget, void *user_data);

// At most this many names in the MIDI device list, the mapper entry included.
constexpr int MIDI_DEVICE_LIST_SIZE = 20;
// Entry 0 of the list: the system's default route for MIDI.
constexpr const char *MIDI_MAPPER_NAME = "Microsoft MIDI Mapper";

// The MIDI device list as the last opening built it: the number of names, and one name (static,
// valid until the next opening; none for an index outside the list).
int SoundMidiDeviceCount(void);
const char *SoundMidiDeviceName(int index);

// Test support: gives every sound variable its default again (the path strings become none until
// the next BindSoundSettings).
void ResetSoundSettingsForTest(void);
