// mouse: the two mouse windows, their rows per game, the button lists and the motion settings.
#include "setup/mouse.h"

#include "config/m_config.h"
#include "config/m_controls.h"
#include "setup/execute.h"
#include "setup/mode.h"
#include "setup/mouseinput.h"
#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_label.h"
#include "ui/ts_separator.h"
#include "ui/ts_spinctrl.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

// Keeps the mouse settings in plain variables, ties them to their configuration names, and builds
// two windows whose widgets write straight into them, so closing a window has nothing to commit.
// Button rows go through AddMouseRow: the field stores the pressed button and signals "set", and
// the callback then takes that button away from the other variables of the same list. Game-play
// and automap buttons form separate lists, so one button may serve one action in each. Which rows
// the second window shows depends on current_mission, so the game must be chosen before it opens.
static int use_mouse = 1;
static int novert = 1;
static int grabmouse = 1;
static int mouse_sensitivity = 5;
static int mouse_threshold = 10;
static float mouse_acceleration = 2.0f;
static int mouse_sensitivity_x2 = 5;
static int mouse_sensitivity_y = 5;
static int mouse_threshold_y = 0;
static float mouse_acceleration_y = 1.0f;
static int mouse_y_invert = 0;
// Used only when the extended options have not bound "fenlow_mouselook" to their own variable.
static int fenlow_mouselook = 0;

static const char *const help_page = "/setup-mouse";

// --- Button lists --------------------------------------------------------------------------------

static int *const mouse_button_vars[] = {
    &mouseb_fire,        &mouseb_strafe,  &mouseb_forward,  &mouseb_strafeleft, &mouseb_straferight,
    &mouseb_backward,    &mouseb_use,     &mouseb_jump,     &mouseb_prevweapon, &mouseb_nextweapon,
    &mouseb_mouselook,   &mouseb_reverse, &mouseb_speed,    &mouseb_invleft,    &mouseb_invright,
    &mouseb_useartifact, &mouseb_invuse,  &mouseb_turnleft, &mouseb_turnright,
};

static int *const map_mouse_button_vars[] = {
    &mouseb_mapzoomin,
    &mouseb_mapzoomout,
    &mouseb_mapmaxzoom,
    &mouseb_mapfollow,
};

// The list length is deduced from the array, so a variable added to a list is covered without a
// count to update. With mouseb_fire at 0 and mouseb_use just set to 0, the pass leaves use at 0
// and turns fire into -1.
template <size_t N> static void ClearDuplicates(int *const (&list)[N], void *variable)
{
    int *changed = static_cast<int *>(variable);
    for (int *member : list) {
        // The members are told apart by address, not by value. Without the address test the new
        // binding would match itself and be wiped too. If the changed variable holds -1, the other
        // unbound members are merely set to -1 again.
        if (member != changed && *member == *changed)
            *member = -1;
    }
}

// The list also holds variables that have no row in these windows, such as mouseb_turnleft, so a
// new binding can clear one that the player does not see here.
void ClearDuplicateMouseButtons(TS_Widget *field, void *variable)
{
    ClearDuplicates(mouse_button_vars, variable);
}

void ClearDuplicateMapButtons(TS_Widget *field, void *variable)
{
    ClearDuplicates(map_mouse_button_vars, variable);
}

// --- Bindings and rows ---------------------------------------------------------------------------

void BindMouseSettings(void)
{
    // The tables are given the addresses of these static variables, so values loaded later land
    // where the widgets read them. The values set at the declarations are the ones in force until
    // then.
    M_LinkIntVariable("use_mouse", &use_mouse);
    M_LinkIntVariable("novert", &novert);
    M_LinkIntVariable("grabmouse", &grabmouse);
    M_LinkIntVariable("mouse_sensitivity", &mouse_sensitivity);
    M_LinkIntVariable("mouse_threshold", &mouse_threshold);
    M_LinkFloatVariable("mouse_acceleration", &mouse_acceleration);
    M_LinkIntVariable("mouse_sensitivity_x2", &mouse_sensitivity_x2);
    M_LinkIntVariable("mouse_sensitivity_y", &mouse_sensitivity_y);
    M_LinkIntVariable("mouse_threshold_y", &mouse_threshold_y);
    M_LinkFloatVariable("mouse_acceleration_y", &mouse_acceleration_y);
    M_LinkIntVariable("mouse_y_invert", &mouse_y_invert);
    // One variable holds the setting: the extended options' own when they bound it first.
    if (!M_LookupVariable("fenlow_mouselook")->bound)
        M_LinkIntVariable("fenlow_mouselook", &fenlow_mouselook);
}

// The same pointer goes to the field, which writes the new button through it, and to the callback,
// which uses it to recognise the one member to spare. The row takes two cells: one line of the
// two-column main window, or half a line of the four-column tables.
void AddMouseRow(TS_Table *table, const char *label, int *variable, TS_Callback callback)
{
    MouseButtonField *field = NewMouseButtonField(variable);
    TS_Connect(field, "set", callback, variable);
    TS_TableAddMany(table, TS_NewLabel(label), field);
}

struct MouseRow {
    const char *label;
    int *variable;
};

template <size_t N>
static void AddMouseRows(TS_Table *table, const MouseRow (&rows)[N], TS_Callback callback)
{
    for (const MouseRow &row : rows)
        AddMouseRow(table, row.label, row.variable, callback);
}

// --- "Additional mouse buttons" ------------------------------------------------------------------

static const MouseRow movement_rows[] = {
    {"Move forward", &mouseb_forward},       {"Strafe left", &mouseb_strafeleft},
    {"Move backward", &mouseb_backward},     {"Strafe right", &mouseb_straferight},
    {"Previous weapon", &mouseb_prevweapon}, {"Strafe on", &mouseb_strafe},
    {"Next weapon", &mouseb_nextweapon},     {"Run", &mouseb_speed},
};

// Five rows fill two and a half lines of the four-column table. For Quolm the single jump row that
// follows takes the free half, while for Brevane it stays empty.
static const MouseRow artifact_rows[] = {
    {"Quick Reverse", &mouseb_reverse},    {"Mouselook", &mouseb_mouselook},
    {"Inventory left", &mouseb_invleft},   {"Inventory right", &mouseb_invright},
    {"Use artifact", &mouseb_useartifact},
};

// Differs from artifact_rows only in its last entry, which edits mouseb_invuse instead of
// mouseb_useartifact.
static const MouseRow pellox_rows[] = {
    {"Quick Reverse", &mouseb_reverse},  {"Mouselook", &mouseb_mouselook},
    {"Inventory left", &mouseb_invleft}, {"Inventory right", &mouseb_invright},
    {"Use inventory", &mouseb_invuse},
};

// Kept apart from the rows above so that Quolm and Pellox can share it while Brevane goes without.
// Vorn has its jump row in its own list.
static const MouseRow jump_rows[] = {
    {"Jump", &mouseb_jump},
};

static const MouseRow vorn_rows[] = {
    {"Quick Reverse", &mouseb_reverse},
    {"Mouse Look [*]", &mouseb_mouselook},
    {"Jump [*]", &mouseb_jump},
};

// Every variable here must also be in map_mouse_button_vars, or a button set in its row would not
// be taken from the others and could not be taken from it.
static const MouseRow map_rows[] = {
    {"Zoom in", &mouseb_mapzoomin},
    {"Zoom out", &mouseb_mapzoomout},
    {"Max zoom out", &mouseb_mapmaxzoom},
    {"Toggle follow", &mouseb_mapfollow},
};

// Four columns hold two pairs of label and field side by side, the wider columns being for the
// labels.
static TS_Table *NewButtonTable(void)
{
    TS_Table *table = TS_NewTable(4);
    TS_TableSetColumnWidths(table, 16, 11, 16, 10);
    return table;
}

void OpenExtraMouseDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Additional mouse buttons");
    TS_WindowSetHelp(window, help_page);

    TS_Table *buttons = NewButtonTable();
    AddMouseRows(buttons, movement_rows, ClearDuplicateMouseButtons);
    if (current_mission == brevane || current_mission == quolm)
        AddMouseRows(buttons, artifact_rows, ClearDuplicateMouseButtons);
    if (current_mission == pellox)
        AddMouseRows(buttons, pellox_rows, ClearDuplicateMouseButtons);
    // Quolm passes this test as well as the first one, so it gets 8 + 5 + 1 = 14 rows, which fill
    // seven whole lines. The order of these calls is the order of the rows on screen.
    if (current_mission == quolm || current_mission == pellox)
        AddMouseRows(buttons, jump_rows, ClearDuplicateMouseButtons);
    if (current_mission == vorn)
        AddMouseRows(buttons, vorn_rows, ClearDuplicateMouseButtons);
    TS_TableAdd(window, buttons);

    TS_TableAdd(window, TS_NewSeparator("Automap"));
    TS_Table *map = NewButtonTable();
    AddMouseRows(map, map_rows, ClearDuplicateMapButtons);
    TS_TableAdd(window, map);
}

// --- "Mouse configuration" -----------------------------------------------------------------------

void OpenMouseDialog(TS_Widget *widget, void *user_data)
{
    TS_Window *window = TS_NewWindow("Mouse configuration");
    TS_TableSetColumnCount(window, 2);
    TS_WindowSetAction(window, 1, NewTestButton());
    TS_WindowSetHelp(window, help_page);

    // Each span marker gives a box the second column too; without it the next box would land
    // beside it instead of below. novert stores the refusal, so its box is inverted: the initial
    // value 1 shows as not ticked.
    TS_TableAddMany(window, TS_NewCheckBox("Enable mouse", &use_mouse), TS_CELL_SPAN_RIGHT,
                    TS_NewInvertedCheckBox("Allow vertical mouse movement", &novert),
                    TS_CELL_SPAN_RIGHT, TS_NewCheckBox("Grab mouse in windowed mode", &grabmouse),
                    TS_CELL_SPAN_RIGHT, TS_NewCheckBox("Double click acts as \"use\"", &dclick_use),
                    TS_CELL_SPAN_RIGHT);

    // Labels and spin controls alternate to fill the two columns, so a new setting must be added
    // as a pair or every later row shifts by one cell. The limits given here bound what can be
    // entered in this window.
    TS_TableAddMany(
        window, TS_NewSeparator("Mouse motion"), TS_NewLabel("Speed (h/turn)"),
        TS_NewIntSpin(&mouse_sensitivity, 0, 255), TS_NewLabel("Speed (h/strafe)"),
        TS_NewIntSpin(&mouse_sensitivity_x2, 0, 255), TS_NewLabel("Acceleration (h)"),
        TS_NewFloatSpin(&mouse_acceleration, 1.0f, 5.0f), TS_NewLabel("Acceleration threshold (h)"),
        TS_NewIntSpin(&mouse_threshold, 0, 32), TS_NewLabel("Speed (v)"),
        TS_NewIntSpin(&mouse_sensitivity_y, 0, 255), TS_NewLabel("Acceleration (v)"),
        TS_NewFloatSpin(&mouse_acceleration_y, 1.0f, 5.0f),
        TS_NewLabel("Acceleration threshold (v)"), TS_NewIntSpin(&mouse_threshold_y, 0, 32));

    TS_TableAdd(window, TS_NewSeparator("Buttons"));
    // These two rows use the same callback as the second window, so choosing a button here can
    // also clear a row there, for example "Run" if it held that button.
    AddMouseRow(window, "Fire/Attack", &mouseb_fire, ClearDuplicateMouseButtons);
    AddMouseRow(window, "Use", &mouseb_use, ClearDuplicateMouseButtons);
    TS_TableAdd(window, TS_NewButtonCb("More controls...", OpenExtraMouseDialog, nullptr));
}
