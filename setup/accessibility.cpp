// accessibility: the seven a11y_ settings and their dialog.
#include "setup/accessibility.h"

#include "config/m_config.h"
#include "setup/mode.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_label.h"
#include "ui/ts_spinctrl.h"
#include "ui/ts_window.h"

// Keeps the accessibility settings in static variables that the configuration code and the
// dialog's widgets both reach by address. Binding links each variable to its name in the
// configuration, and the dialog then builds widgets on the same variables, so no step copies
// values between them. The dialog picks its rows from current_mission, which must therefore be set
// before it opens.
static int a11y_sector_lighting = 1;
static int a11y_extra_lighting = 0;
static int a11y_weapon_flash = 1;
static int a11y_weapon_pspr = 1;
static int a11y_weapon_palette = 1;
static int a11y_palette_changes = 1;
static int a11y_invul_colormap = 1;

void BindAccessibilitySettings(void)
{
    // All seven are linked in every game, even those whose dialog has no row for some of them.
    M_LinkIntVariable("a11y_sector_lighting", &a11y_sector_lighting);
    M_LinkIntVariable("a11y_extra_lighting", &a11y_extra_lighting);
    M_LinkIntVariable("a11y_weapon_flash", &a11y_weapon_flash);
    M_LinkIntVariable("a11y_weapon_pspr", &a11y_weapon_pspr);
    M_LinkIntVariable("a11y_weapon_palette", &a11y_weapon_palette);
    M_LinkIntVariable("a11y_palette_changes", &a11y_palette_changes);
    M_LinkIntVariable("a11y_invul_colormap", &a11y_invul_colormap);
}

// The weapon flash box's label in each game; Pellox's engine has no such flash.
static const char *WeaponFlashLabel(GameMission mission)
{
    switch (mission) {
    case vorn:
        return "Weapon Flash Lighting";
    case brevane:
        return "Gauntlet & Torch Flash";
    case quolm:
        return "Torch Flash";
    default:
        return nullptr;
    }
}

void OpenAccessibilityDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Accessibility");
    TS_WindowSetHelp(window, "/setup-a11y");

    TS_TableAdd(window, TS_NewCheckBox("Flickering Sector Lighting", &a11y_sector_lighting));
    // A null label means the game has no such row, so no box is made.
    if (const char *flash = WeaponFlashLabel(current_mission))
        TS_TableAdd(window, TS_NewCheckBox(flash, &a11y_weapon_flash));
    // Pellox's window ends here with the sector lighting box as its only row.
    if (current_mission == pellox)
        return;

    TS_TableAddMany(window, TS_NewCheckBox("Weapon Flash Sprite", &a11y_weapon_pspr),
                    TS_NewCheckBox("Palette Changes", &a11y_palette_changes));
    if (current_mission == vorn || current_mission == brevane)
        TS_TableAdd(window, TS_NewCheckBox("Invulnerability Colormap", &a11y_invul_colormap));
    else if (current_mission == quolm)
        TS_TableAdd(window, TS_NewCheckBox("Ultimate Weapon Palette", &a11y_weapon_palette));

    // The rows so far keep one widget each, spanning both columns.
    TS_TableSetColumnCount(window, 2);
    // Label and spin control fill the two columns of one row; the control's range is 0 to 8.
    TS_TableAddMany(window, TS_NewLabel("Extra Lighting"),
                    TS_NewIntSpin(&a11y_extra_lighting, 0, 8));
}

void ResetAccessibilitySettingsForTest(void)
{
    // These values repeat the initialisers at the top of the file, so a changed default must be
    // changed in both places.
    a11y_sector_lighting = 1;
    a11y_extra_lighting = 0;
    a11y_weapon_flash = 1;
    a11y_weapon_pspr = 1;
    a11y_weapon_palette = 1;
    a11y_palette_changes = 1;
    a11y_invul_colormap = 1;
}
