// sound: the sound settings, their dialog and the MIDI device list.
#include "setup/sound.h"

#include <cstdlib>
#include <cstring>

#include "config/m_config.h"
#include "core/m_misc.h"
#include "platform/platform.h"
#include "setup/execute.h"
#include "setup/mode.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_conditional.h"
#include "ui/ts_dropdown.h"
#include "ui/ts_fileselect.h"
#include "ui/ts_label.h"
#include "ui/ts_radiobutton.h"
#include "ui/ts_separator.h"
#include "ui/ts_strut.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

namespace
{

// Device numbers of the radio buttons.
enum {
    // Effects and music are numbered separately, so 0 and 3 occur in both. These numbers are
    // stored in snd_sfxdevice and snd_musicdevice, which are linked to the configuration, so
    // changing one changes what an existing configuration selects.
    SFX_DISABLED = 0,
    SFX_PC_SPEAKER = 1,
    SFX_DIGITAL = 3,
    MUSIC_DISABLED = 0,
    MUSIC_OPL = 3,
    MUSIC_GUS = 5,
    MUSIC_NATIVE_MIDI = 8,
};

// The starting values from here on are repeated in ResetSoundSettingsForTest; change both
// together. BindSoundSettings then replaces the volumes and the pitch setting with values for the
// current game.
int snd_sfxdevice = SFX_DIGITAL;
int snd_musicdevice = MUSIC_OPL;
int snd_channels = 8;
int snd_samplerate = 44100;
int sfx_volume = 8;
int music_volume = 8;
int use_libsamplerate = 1;
float libsamplerate_scale = 1.0f;
int gus_ram_kb = 1024;
char *gus_patch_path = nullptr; // the strings are heap copies: the path fields replace them
char *music_pack_path = nullptr;
char *timidity_cfg_path = nullptr;
char *winmm_midi_device = nullptr;
int winmm_complevel = 1;
int winmm_reset_type = 1;
int winmm_reset_delay = 0;
int snd_sbport = 0;
int snd_sbirq = 0;
int snd_sbdma = 0;
int snd_mport = 0;
int snd_maxslicetime_ms = 28;
char *snd_musiccmd = nullptr;
char *snd_dmxoption = nullptr; // "-opl3" once bound
int snd_cachesize = 64 * 1024 * 1024;
int opl_io_port = 0x388;
int snd_pitchshift = 0;
int voice_volume = 15;
int show_talk = 1;

// The chip type list; the index lives only while the dialog is in use, snd_dmxoption keeps it.
const char *const chip_types[] = {"OPL2", "OPL3"};
// The position in chip_types, with 1 meaning OPL3. The drop-down needs an integer to edit, while
// the setting itself is text.
int chip_index = 0;

// The MIDI device list: entry 0 the mapper, then the devices that answered, for the whole run.
char *midi_names[MIDI_DEVICE_LIST_SIZE] = {};
// Entries below this are valid. Slots above it may still hold names from an earlier, longer list,
// which are freed when the slot is filled again.
int midi_count = 0;
int midi_index = 0;

// Longest device name kept, as the system's device records hold them.
constexpr size_t MIDI_NAME_LENGTH = 31;
// Names compare over at most this many characters.
constexpr size_t MIDI_COMPARE_LENGTH = 32;

const char *const timidity_extensions[] = {"cfg", nullptr};

// The variable must hold null or a heap string, since the old value is freed. That happens before
// the copy is made, so text must not point into the string being replaced.
void ReplaceString(char **variable, const char *text)
{
    free(*variable);
    *variable = M_DupString(text);
}

// Ignores case, so a setting "midi synth" finds a device "MIDI Synth". A null setting compares as
// empty text. Both names are copied into bounded buffers first, so characters past the limit play
// no part.
bool SameDeviceName(const char *setting, const char *device)
{
    char a[MIDI_COMPARE_LENGTH + 1];
    char b[MIDI_COMPARE_LENGTH + 1];
    M_CopyBounded(a, setting != nullptr ? setting : "", sizeof(a));
    M_CopyBounded(b, device, sizeof(b));
    return M_StringEqualIgnoringCase(a, b) != 0;
}

// Cuts a device name to MIDI_NAME_LENGTH bytes, never inside a UTF-8 sequence.
void CutName(char *name)
{
    size_t length = strlen(name);
    if (length <= MIDI_NAME_LENGTH)
        return;
    length = MIDI_NAME_LENGTH;
    // Steps back while the first byte to be dropped is a UTF-8 continuation byte. With 30 plain
    // letters and then a two-byte character, byte 31 is a continuation and byte 30 its lead, so
    // the cut falls at 30 and the whole character goes.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xc0) == 0x80)
        --length;
    name[length] = '\0';
}

// Reads the system's MIDI outputs into the list and chooses the entry named by
// winmm_midi_device, which is then rewritten in the device's own spelling (the mapper's when the
// named device is gone).
void BuildMidiDeviceList()
{
    int devices = PL_MidiOutputCount();
    // The mapper is the fallback: the index stays 0 unless a device below matches the setting.
    midi_index = 0;
    ReplaceString(&midi_names[0], MIDI_MAPPER_NAME);
    midi_count = 1;
    // One slot is kept for the mapper, so at most MIDI_DEVICE_LIST_SIZE - 1 devices are asked.
    int asked = devices < MIDI_DEVICE_LIST_SIZE - 1 ? devices : MIDI_DEVICE_LIST_SIZE - 1;
    for (int device = 0; device < asked; ++device) {
        char *name = PL_MidiOutputName(device);
        if (name == nullptr)
            continue; // a device that does not answer leaves no gap
        CutName(name);
        free(midi_names[midi_count]);
        // The list takes over the returned string and frees it when a later build fills this slot.
        midi_names[midi_count] = name;
        // The index is the place in the list, not the device number; the two drift apart when a
        // device gives no name. If device 0 is silent, device 1 lands in entry 1 instead of 2.
        // When several devices share the name, the last one is chosen.
        if (SameDeviceName(winmm_midi_device, name))
            midi_index = midi_count;
        ++midi_count;
    }
    // A copy is stored, so the setting stays valid when the next build frees the list's strings.
    ReplaceString(&winmm_midi_device, midi_names[midi_index]);
}

bool IsGame(GameMission a, GameMission b, GameMission c)
{
    return current_mission == a || current_mission == b || current_mission == c;
}

// A label (or a widget) indented under its radio button.
TS_Widget *Indent()
{
    return TS_NewStrut(4, 0);
}

// A heading above a path field, both indented.
TS_Widget *PathBlock(const char *heading, TS_Widget *field)
{
    // The table has two columns filled row by row: indent and heading, then indent and field.
    return TS_NewTableOf(2, Indent(), TS_NewLabel(heading), Indent(), field);
}

TS_Widget *MusicOptions(int device, TS_Widget *options)
{
    // The conditional watches the device variable by address, so the options follow the radio
    // buttons that write the same variable.
    return TS_NewConditional(&snd_musicdevice, device, options);
}

TS_Widget *EffectOptions(TS_Widget *options)
{
    return TS_NewConditional(&snd_sfxdevice, SFX_DIGITAL, options);
}

} // namespace

// Links each setting to its configuration name, then puts the defaults into the variables.
// current_mission must be decided before the call, as it chooses both the defaults and which
// settings are linked. The volumes, the pitch setting and four of the strings are overwritten
// whatever they held.
void BindSoundSettings(void)
{
    M_LinkIntVariable("snd_sfxdevice", &snd_sfxdevice);
    M_LinkIntVariable("snd_musicdevice", &snd_musicdevice);
    M_LinkIntVariable("snd_channels", &snd_channels);
    M_LinkIntVariable("snd_samplerate", &snd_samplerate);
    M_LinkIntVariable("sfx_volume", &sfx_volume);
    M_LinkIntVariable("music_volume", &music_volume);
    M_LinkIntVariable("use_libsamplerate", &use_libsamplerate);
    M_LinkFloatVariable("libsamplerate_scale", &libsamplerate_scale);
    M_LinkIntVariable("gus_ram_kb", &gus_ram_kb);
    M_LinkStringVariable("gus_patch_path", &gus_patch_path);
    M_LinkStringVariable("music_pack_path", &music_pack_path);
    M_LinkStringVariable("timidity_cfg_path", &timidity_cfg_path);
    M_LinkStringVariable("winmm_midi_device", &winmm_midi_device);
    M_LinkIntVariable("winmm_complevel", &winmm_complevel);
    M_LinkIntVariable("winmm_reset_type", &winmm_reset_type);
    M_LinkIntVariable("winmm_reset_delay", &winmm_reset_delay);
    M_LinkIntVariable("snd_sbport", &snd_sbport);
    M_LinkIntVariable("snd_sbirq", &snd_sbirq);
    M_LinkIntVariable("snd_sbdma", &snd_sbdma);
    M_LinkIntVariable("snd_mport", &snd_mport);
    M_LinkIntVariable("snd_maxslicetime_ms", &snd_maxslicetime_ms);
    M_LinkStringVariable("snd_musiccmd", &snd_musiccmd);
    M_LinkStringVariable("snd_dmxoption", &snd_dmxoption);
    M_LinkIntVariable("snd_cachesize", &snd_cachesize);
    M_LinkIntVariable("opl_io_port", &opl_io_port);
    M_LinkIntVariable("snd_pitchshift", &snd_pitchshift);
    // Only this game links the voice settings; in the others both variables keep their built-in
    // values and have no configuration entry here.
    if (current_mission == pellox) {
        M_LinkIntVariable("voice_volume", &voice_volume);
        M_LinkIntVariable("show_talk", &show_talk);
    }

    // These two are filled only when null, so a value already present survives, unlike the four
    // strings replaced below.
    if (snd_musiccmd == nullptr)
        snd_musiccmd = M_DupString("");
    if (snd_dmxoption == nullptr)
        snd_dmxoption = M_DupString("-opl3");
    ReplaceString(&music_pack_path, "");
    ReplaceString(&timidity_cfg_path, "");
    ReplaceString(&gus_patch_path, "");
    ReplaceString(&winmm_midi_device, "");

    // On by default for two games only. The dialog also offers the check box for vorn, where it
    // starts switched off.
    snd_pitchshift = current_mission == brevane || current_mission == quolm ? 1 : 0;
    if (current_mission == brevane || current_mission == quolm) {
        sfx_volume = 10;
        music_volume = 10;
    } else if (current_mission == pellox) {
        sfx_volume = 8;
        music_volume = 13;
    } else {
        sfx_volume = 8;
        music_volume = 8;
    }
}

void OnChipTypeChanged(TS_Widget *widget, void *user_data)
{
    // Replaces the whole option text instead of editing it: OPL3 stores "-opl3" and OPL2 stores an
    // empty string.
    ReplaceString(&snd_dmxoption, chip_index == 1 ? "-opl3" : "");
}

void OnMidiDeviceChanged(TS_Widget *widget, void *user_data)
{
    // The drop-down has already written midi_index by now; this carries the choice over to the
    // setting as a copy of its own.
    ReplaceString(&winmm_midi_device, midi_names[midi_index]);
}

void OpenMusicPackFolder(TS_Widget *widget, void *user_data)
{
    // The path may be null before BindSoundSettings has run, so an empty string is passed in its
    // place.
    if (!OpenWithShell(music_pack_path != nullptr ? music_pack_path : ""))
        TS_ShowMessage("Error", "Failed to open music pack directory.");
}

// Builds the dialog from widgets that hold pointers to the variables above, so a choice goes
// straight into the setting. The chip type and the MIDI device are the exceptions: they edit an
// index, and a "changed" callback turns it into the stored string. Both indexes are worked out
// again each time the dialog opens.
void OpenSoundDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Sound configuration");
    TS_WindowSetHelp(window, "/setup-sound");
    TS_TableSetColumnWidths(window, 40);
    TS_WindowSetPosition(window, TS_ALIGN_CENTER, TS_ALIGN_TOP, 40, 3);

    TS_WindowAction *music_packs = TS_NewAction('m', "Music Packs");
    TS_Connect(music_packs, "pressed", OpenMusicPackFolder, nullptr);
    TS_WindowSetAction(window, 1, music_packs);

    // Music: each device's own options show under its button while it is chosen.
    TS_Widget *timidity =
        MusicOptions(MUSIC_NATIVE_MIDI, PathBlock("Timidity configuration file: ",
                                                  TS_NewFileSelector(&timidity_cfg_path, 34,
                                                                     "Select Timidity config file",
                                                                     timidity_extensions)));

    // Must run before the drop-down is created, which is given the count as it stands and points
    // at the index chosen here. It also means that opening the dialog can rewrite
    // winmm_midi_device.
    BuildMidiDeviceList();
    TS_Dropdown *midi_list = TS_NewDropdown(&midi_index, midi_names, midi_count);
    TS_Connect(midi_list, "changed", OnMidiDeviceChanged, nullptr);
    TS_Widget *midi_row =
        MusicOptions(MUSIC_NATIVE_MIDI, TS_NewRow(Indent(), TS_NewLabel("Device: "), midi_list));

    TS_Widget *gus = MusicOptions(
        MUSIC_GUS,
        PathBlock("Path to patch files: ",
                  TS_NewFileSelector(&gus_patch_path, 34, "Select directory containing GUS patches",
                                     TS_DIRECTORY_ONLY)));

    // Any option text containing "-opl3" selects OPL3, even among other words; null or other text
    // selects OPL2.
    chip_index = snd_dmxoption != nullptr && strstr(snd_dmxoption, "-opl3") != nullptr ? 1 : 0;
    TS_Dropdown *chip_list = TS_NewDropdown(&chip_index, chip_types, 2);
    TS_Connect(chip_list, "changed", OnChipTypeChanged, nullptr);
    TS_Widget *chip_row =
        MusicOptions(MUSIC_OPL, TS_NewRow(Indent(), TS_NewLabel("Chip type: "), chip_list));

    // Sound effects: options of the digital effects, by game.
    TS_Widget *voices = TS_OnlyIf(
        current_mission == pellox,
        EffectOptions(TS_NewRow(Indent(), TS_NewCheckBox("Show text with voices", &show_talk))));
    TS_Widget *pitch =
        TS_OnlyIf(IsGame(vorn, brevane, quolm),
                  EffectOptions(TS_NewRow(
                      Indent(), TS_NewCheckBox("Pitch-shifted sounds", &snd_pitchshift))));
    // Offered in two games only; the other effect choices appear in every game.
    TS_Widget *pc_speaker =
        TS_OnlyIf(current_mission == vorn || current_mission == pellox,
                  TS_NewRadioButton("PC speaker effects", &snd_sfxdevice, SFX_PC_SPEAKER));

    // The order of the arguments is the order on screen, so each options widget must directly
    // follow the radio button it belongs to. Native MIDI has two such widgets, the device row and
    // the Timidity path.
    TS_TableAddMany(
        window, TS_NewSeparator("Sound effects"),
        TS_NewRadioButton("Disabled", &snd_sfxdevice, SFX_DISABLED), pc_speaker,
        TS_NewRadioButton("Digital sound effects", &snd_sfxdevice, SFX_DIGITAL), pitch, voices,
        TS_NewSeparator("Music"), TS_NewRadioButton("Disabled", &snd_musicdevice, MUSIC_DISABLED),
        TS_NewRadioButton("OPL (Adlib/Soundblaster)", &snd_musicdevice, MUSIC_OPL), chip_row,
        TS_NewRadioButton("GUS (emulated)", &snd_musicdevice, MUSIC_GUS), gus,
        TS_NewRadioButton("Native MIDI", &snd_musicdevice, MUSIC_NATIVE_MIDI), midi_row, timidity);
}

// 0 until the sound dialog is first opened, because only that builds the list; afterwards at least
// 1, for the mapper.
int SoundMidiDeviceCount(void)
{
    return midi_count;
}

const char *SoundMidiDeviceName(int index)
{
    // The string still belongs to the list and lasts only until the dialog is opened again and
    // rebuilds it, so copy it to keep it longer.
    return index >= 0 && index < midi_count ? midi_names[index] : nullptr;
}

// Puts back the built-in values, not those of a game; BindSoundSettings has to run again for
// these. chip_index is left alone because opening the dialog recomputes it.
void ResetSoundSettingsForTest(void)
{
    snd_sfxdevice = SFX_DIGITAL;
    snd_musicdevice = MUSIC_OPL;
    snd_channels = 8;
    snd_samplerate = 44100;
    sfx_volume = 8;
    music_volume = 8;
    use_libsamplerate = 1;
    libsamplerate_scale = 1.0f;
    gus_ram_kb = 1024;
    winmm_complevel = 1;
    winmm_reset_type = 1;
    winmm_reset_delay = 0;
    snd_sbport = 0;
    snd_sbirq = 0;
    snd_sbdma = 0;
    snd_mport = 0;
    snd_maxslicetime_ms = 28;
    snd_cachesize = 64 * 1024 * 1024;
    opl_io_port = 0x388;
    snd_pitchshift = 0;
    voice_volume = 15;
    show_talk = 1;
    // Bound rows may still point at the old strings: leave them be.
    gus_patch_path = music_pack_path = timidity_cfg_path = winmm_midi_device = nullptr;
    // Null makes the next BindSoundSettings fill in its defaults again, an empty command and
    // "-opl3".
    snd_musiccmd = snd_dmxoption = nullptr;
    // Empties the list without freeing the names; the next build frees each one as it reuses the
    // slot.
    midi_count = 0;
    midi_index = 0;
}
