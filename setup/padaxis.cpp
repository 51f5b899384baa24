// padaxis: gamepad and joystick axis fields and their calibration.
#include "setup/padaxis.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "setup/padconfig.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_label.h"
#include "ui/ts_screen.h"
#include "ui/ts_padactions.h"
#include "ui/ts_sdl.h"
#include "ui/ts_spinctrl.h"
#include "ui/ts_strut.h"
#include "ui/ts_utf8.h"
#include "ui/ts_window.h"
#include "ui/ts_speech.h"

// JoystickDraw and ControllerDraw size their buffers as this width plus the terminating zero, so a
// wider field needs larger buffers there as well.
constexpr int FIELD_WIDTH = 20;
// An axis past this (about a fifth of full travel) when the button becomes known is off-centre.
constexpr int UNCENTERED_LIMIT = 6553;
// An axis must be pushed past this (a quarter of full travel) to be chosen.
constexpr int PUSHED_LIMIT = 8192;

static const char *const centre_prompt = "Center the D-pad or joystick,\nand press a button.";
// By stage 1 and 2; column 0 horizontal, column 1 vertical.
static const char *const direction_prompts[2][2] = {
    {"Push the D-pad or joystick to the\nleft, and press the button.",
     "Push the D-pad or joystick up,\nand press the button."},
    {"Push the D-pad or joystick to the\nright, and press the button.",
     "Push the D-pad or joystick down,\nand press the button."},
};

// Indexed by the stored axis number 0 to 3, which follows SDL's own order of the stick axes.
// ControllerText checks the range before it looks a name up.
static const char *const controller_axis_names[] = {"Left X", "Left Y", "Right X", "Right Y"};

// The cast holds because the two ops tables below are installed by NewPadAxisField on widgets it
// allocates as PadAxisField. Do not give these callbacks to another widget type.
static PadAxisField *AsPadAxis(TS_Widget *widget)
{
    return static_cast<PadAxisField *>(widget);
}

// --- Drawing -----------------------------------------------------------------------------------

static void DrawField(PadAxisField *field, const char *text)
{
    TS_WidgetHighlight(field);
    TS_SetFg(TS_COLOUR_WHITE);
    TS_DrawTextCut(text, static_cast<int>(field->w));
}

// The text a field shows, for drawing and for speech.
static void JoystickText(PadAxisField *field, char *text, size_t size)
{
    // The negative test has to come first: -1 has all its bits set, so it would also pass the
    // button and hat tests below.
    int value = *field->variable;
    if (value < 0) {
        TS_CopyString(text, "(none)", size);
    } else if (value & PAD_AXIS_BUTTONS) {
        // The low byte is the first button and the next byte the second. Buttons 4 and 5 are
        // stored as PAD_AXIS_BUTTONS plus 0x504 and shown as "BUTTONS #4+#5". Between stages 1 and
        // 2 the second byte is still 0, so the field reads "#4+#0".
        TS_Format(text, size, "BUTTONS #%i+#%i", value & 0xff, (value >> 8) & 0xff);
    } else if (value & PAD_AXIS_HAT) {
        TS_Format(text, size, "HAT #%i (%s)", value & 0xff,
                  ((value >> 8) & 0xff) == PAD_HAT_HORIZONTAL ? "horizontal" : "vertical");
    } else {
        TS_Format(text, size, "AXIS #%i", value);
    }
}

static void ControllerText(PadAxisField *field, char *text, size_t size)
{
    // Unlike a joystick field, this one knows no button or hat forms: a value other than -1 and 0
    // to 3 shows as "(unknown)" and is left as it is.
    int value = *field->variable;
    if (value == -1)
        TS_CopyString(text, "(none)", size);
    else if (value >= 0 && value < 4)
        TS_CopyString(text, controller_axis_names[value], size);
    else
        TS_CopyString(text, "(unknown)", size);
}

static void JoystickDraw(TS_Widget *widget)
{
    char text[21];
    JoystickText(AsPadAxis(widget), text, sizeof(text));
    DrawField(AsPadAxis(widget), text);
}

static void ControllerDraw(TS_Widget *widget)
{
    char text[21];
    ControllerText(AsPadAxis(widget), text, sizeof(text));
    DrawField(AsPadAxis(widget), text);
}

static void DescribeJoystickAxis(TS_Widget *widget, TS_Description *out)
{
    char text[32];
    JoystickText(AsPadAxis(widget), text, sizeof(text));
    out->role = "joystick axis";
    out->state = text;
}

static void DescribeControllerAxis(TS_Widget *widget, TS_Description *out)
{
    char text[32];
    ControllerText(AsPadAxis(widget), text, sizeof(text));
    out->role = "gamepad axis";
    out->state = text;
}

// --- Input -------------------------------------------------------------------------------------

static void FieldMeasure(TS_Widget *widget)
{
    widget->w = FIELD_WIDTH;
    widget->h = 1;
}

static void FieldDestroy(TS_Widget *widget)
{
    delete[] AsPadAxis(widget)->uncentered; // none unless a calibration is open
}

// Shared by both kinds, which differ in what Enter opens. Enter returns 1; clearing the axis
// returns 0, just like a key the field does not know. Clearing sets the axis to -1 and leaves the
// invert and dead zone values alone.
static int FieldKeyWith(TS_Widget *widget, int key, void (*activate)(PadAxisField *))
{
    PadAxisField *field = AsPadAxis(widget);
    if (key == TS_KEY_ENTER) {
        activate(field);
        return 1;
    }
    if (key == TS_KEY_BACKSPACE || key == TS_KEY_DEL)
        *field->variable = -1;
    return 0;
}

// Passing -1 says that no calibration button is known yet, so the calibration begins at stage 0
// with the centring prompt. No continuation follows.
static void CalibrateFromCentre(PadAxisField *field)
{
    StartAxisCalibration(field, -1, nullptr);
}

static int JoystickKey(TS_Widget *widget, int key)
{
    return FieldKeyWith(widget, key, CalibrateFromCentre);
}

static void JoystickMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT)
        CalibrateFromCentre(AsPadAxis(widget));
}

// A gamepad field is not calibrated by pushing a stick: Enter or a left click opens the invert and
// dead zone window instead.
static int ControllerKey(TS_Widget *widget, int key)
{
    return FieldKeyWith(widget, key, OpenAxisOptions);
}

static void ControllerMouse(TS_Widget *widget, int column, int row, int button)
{
    if (button == TS_MOUSE_LEFT)
        OpenAxisOptions(AsPadAxis(widget));
}

// The addresses of these two tables also identify the field kinds when NewPadAxisField registers
// their speech and pad actions, so the kinds need separate tables even though they share measuring
// and destroying.
static const TS_WidgetOps joystick_axis_ops = {
    TS_FocusAlways, FieldMeasure,  JoystickDraw, JoystickKey,
    FieldDestroy,   JoystickMouse, nullptr,      nullptr,
};

static const TS_WidgetOps controller_axis_ops = {
    TS_FocusAlways, FieldMeasure,    ControllerDraw, ControllerKey,
    FieldDestroy,   ControllerMouse, nullptr,        nullptr,
};

// The kind is fixed here from use_gamepad, so a later change of that setting does not alter an
// existing field. The field keeps the pointers and writes through them, so the variables must
// outlive it. "vertical" must be 0 or 1, because ShowPrompt uses it as a column index.
PadAxisField *NewPadAxisField(int *axis, int *invert, int *dead_zone, int vertical)
{
    PadAxisField *field = TS_AllocWidget<PadAxisField>();
    TS_WidgetInit(field, use_gamepad ? &controller_axis_ops : &joystick_axis_ops);
    TS_SpeechDescribeKind(&controller_axis_ops, DescribeControllerAxis);
    TS_SpeechDescribeKind(&joystick_axis_ops, DescribeJoystickAxis);
    // Delete, for a controller.
    TS_PadActionsDeclareKind(&controller_axis_ops, TS_KEY_DEL, "Clear");
    TS_PadActionsDeclareKind(&joystick_axis_ops, TS_KEY_DEL, "Clear");
    field->variable = axis;
    field->invert = invert;
    field->dead_zone = dead_zone;
    field->vertical = vertical;
    return field;
}

void OpenAxisOptions(PadAxisField *field)
{
    TS_Window *window = TS_NewWindow("Configure axis");
    field->window = window;
    TS_TableSetColumnCount(window, 2);
    TS_TableSetColumnWidths(window, 10, 5);
    // The empty cell fills the second column beside the check box, which puts the label and the
    // spin control together on the next row. Both controls get the field's own pointers, and the
    // dead zone is limited to 10 to 90.
    TS_TableAddMany(window, TS_NewCheckBox("Invert", field->invert), TS_CELL_EMPTY,
                    TS_NewLabel("Dead zone"), TS_NewIntSpin(field->dead_zone, 10, 90));
    TS_WindowSetAction(window, 0, nullptr);
    TS_WindowSetAction(window, 2, nullptr);
    TS_WindowSetAction(window, 1, TS_NewCloseAction(window));
    TS_WidgetSetAlign(window, TS_ALIGN_CENTER);
}

// --- Calibration -------------------------------------------------------------------------------

static void ShowPrompt(PadAxisField *field)
{
    // Stages 1 and 2 map to rows 0 and 1. A vertical field in stage 2 reads
    // direction_prompts[1][1], the "down" text.
    const char *text =
        field->stage == 0 ? centre_prompt : direction_prompts[field->stage - 1][field->vertical];
    TS_LabelSetText(field->prompt, text);
}

// Must run while the stick is at rest. An axis that rests at an extreme, as some triggers do,
// would otherwise beat the pushed one in ChooseAxis.
static void RecordUncentered(PadAxisField *field)
{
    delete[] field->uncentered;
    int axes = SDL_JoystickNumAxes(field->joystick);
    // SDL reports a failed count as a negative number; the array then has one element and the loop
    // does not run. The trailing parentheses zero the array, so unmarked axes count as centred.
    field->uncentered = new int[axes > 0 ? axes : 1]();
    for (int axis = 0; axis < axes; ++axis) {
        int position = SDL_JoystickGetAxis(field->joystick, axis);
        if (abs(position) > UNCENTERED_LIMIT) {
            field->uncentered[axis] = 1;
            printf("Ignoring uncentered joystick axis #%i: %i\n", axis, position);
        }
    }
}

// The lowest-numbered button other than the calibration button that is held, or -1.
static int HeldButton(PadAxisField *field)
{
    int buttons = SDL_JoystickNumButtons(field->joystick);
    for (int button = 0; button < buttons; ++button) {
        // The calibration button is down at this moment, since its press is what triggers the
        // check, so it must not be taken as the answer.
        if (button != field->button && SDL_JoystickGetButton(field->joystick, button))
            return button;
    }
    return -1;
}

// Stage 1 with a real axis: the centred axis pushed furthest, when it is pushed far enough.
static bool ChooseAxis(PadAxisField *field)
{
    int best = -1, best_magnitude = 0, best_position = 0;
    int axes = SDL_JoystickNumAxes(field->joystick);
    for (int axis = 0; axis < axes; ++axis) {
        if (field->uncentered != nullptr && field->uncentered[axis])
            continue;
        int position = SDL_JoystickGetAxis(field->joystick, axis);
        // The strict comparison lets the lowest-numbered axis win a tie.
        if (best < 0 || abs(position) > best_magnitude) {
            best = axis;
            best_magnitude = abs(position);
            best_position = position;
        }
    }
    // Nothing is written unless the push is far enough; exactly 8192 still fails. The prompt asked
    // for left or up, normally the negative direction, so a position of 20000 sets invert to 1 and
    // -20000 sets it to 0.
    if (best < 0 || best_magnitude <= PUSHED_LIMIT)
        return false;
    *field->variable = best;
    *field->invert = best_position > 0 ? 1 : 0;
    return true;
}

// Stage 1 without an axis: the first button of a pair, or a hat pushed straight.
static bool ChooseButtonOrHat(PadAxisField *field)
{
    // Held buttons are tried before hats. The second button's byte stays 0 here, and FinishStage
    // sees the button flag and asks for the opposite direction.
    int button = HeldButton(field);
    if (button >= 0) {
        *field->variable = PAD_AXIS_BUTTONS + button;
        *field->invert = 0;
        return true;
    }
    int hats = SDL_JoystickNumHats(field->joystick);
    for (int hat = 0; hat < hats; ++hat) {
        int direction = 0, invert = 0;
        // Up and left are what stage 1 asks for, so they need no inversion; down and right mean
        // the hat reports the opposite way. The hat number goes in the low byte and the direction
        // in the next, as JoystickText reads them.
        switch (SDL_JoystickGetHat(field->joystick, hat)) {
        case SDL_HAT_UP:
            direction = PAD_HAT_VERTICAL;
            break;
        case SDL_HAT_DOWN:
            direction = PAD_HAT_VERTICAL;
            invert = 1;
            break;
        case SDL_HAT_LEFT:
            direction = PAD_HAT_HORIZONTAL;
            break;
        case SDL_HAT_RIGHT:
            direction = PAD_HAT_HORIZONTAL;
            invert = 1;
            break;
        default:
            continue; // centred or diagonal
        }
        *field->variable = PAD_AXIS_HAT + 256 * direction + hat;
        *field->invert = invert;
        return true;
    }
    return false;
}

// Moves to the next stage; at the end closes the window and runs the continuation.
static void FinishStage(PadAxisField *field)
{
    // The stage must be tested too: the button flag is still set after stage 2, and without the
    // test the calibration would never end. An axis or a hat covers both directions and finishes
    // after stage 1.
    if (field->stage == 1 && (*field->variable & PAD_AXIS_BUTTONS))
        field->stage = 2;
    else
        field->stage = 0;
    ShowPrompt(field);
    if (field->stage != 0)
        return;
    // The window closes before the continuation runs, because OnAxisCalibrationClosed removes the
    // capture hook. A calibration started by the continuation before that would lose its own hook.
    PadAxisContinuation continuation = field->continuation;
    TS_CloseWindow(field->window);
    if (continuation != nullptr)
        continuation();
}

// The axis and invert values from before the open calibration, for when its device goes away.
static int saved_axis, saved_invert;

// Returns 1 when a button press moved the calibration on and 0 otherwise. A press that finds no
// usable input leaves the stage and prompt unchanged, so the user can try again.
static int OnAxisCalibrationEvent(SDL_Event *event, void *user_data)
{
    PadAxisField *field = static_cast<PadAxisField *>(user_data);
    if (event->type == SDL_JOYDEVICEREMOVED &&
        event->jdevice.which == SDL_JoystickInstanceID(field->joystick)) {
        // Nothing is bound to a device that went away, not even a finished stage, and the
        // calibration that would follow this one does not start.
        *field->variable = saved_axis;
        *field->invert = saved_invert;
        field->continuation = nullptr;
        PadAxisContinuation device_gone = field->device_gone;
        TS_CloseWindow(field->window);
        // It may rebuild the window that holds the field: the field is not used after it.
        if (device_gone != nullptr)
            device_gone();
        TS_ShowMessage(nullptr, "%s", pad_disconnected_text);
        return 0;
    }
    if (event->type != SDL_JOYBUTTONDOWN)
        return 0;
    // The first press picks the calibration button, and the prompt has just asked for a centred
    // stick, so this is the moment to record the rest positions.
    if (field->stage == 0) {
        field->button = event->jbutton.button;
        RecordUncentered(field);
        field->stage = 1;
        ShowPrompt(field);
        return 1;
    }
    // Later stages are confirmed with that same button. Presses of other buttons are passed over
    // here, which lets them be held down as the answer and found by HeldButton.
    if (event->jbutton.which != SDL_JoystickInstanceID(field->joystick) ||
        event->jbutton.button != field->button)
        return 0;
    if (field->stage == 2) {
        // The first button is already in the low byte, so the second is merged in above it: 4
        // followed by 5 adds 5 << 8, giving 0x504 below the flag.
        int button = HeldButton(field);
        if (button < 0)
            return 0;
        *field->variable |= PAD_AXIS_BUTTONS | (button << 8);
    } else if (!ChooseAxis(field) && !ChooseButtonOrHat(field)) {
        return 0;
    }
    FinishStage(field);
    return 1;
}

// Undoes what StartAxisCalibration set up, whether the calibration finished, was aborted or lost
// its device. The joystick is closed before the subsystem is given back; SDL counts subsystem
// users, so this quit must match exactly one successful init.
static void OnAxisCalibrationClosed(TS_Widget *window, void *user_data)
{
    PadAxisField *field = static_cast<PadAxisField *>(user_data);
    delete[] field->uncentered;
    field->uncentered = nullptr;
    SDL_JoystickClose(field->joystick);
    field->joystick = nullptr;
    SDL_JoystickEventState(SDL_DISABLE);
    SetPadCaptureHook(nullptr, nullptr);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    field->window = nullptr;
    field->prompt = nullptr;
}

// A button of 0 or more skips stage 0, which lets a follow-up calibration reuse the button already
// chosen; the stick must then be centred when this is called. If the joystick cannot be opened,
// neither callback runs.
void StartAxisCalibration(PadAxisField *field, int button, PadAxisContinuation continuation,
                          PadAxisContinuation on_device_gone)
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return;
    field->joystick = SDL_JoystickOpen(joystick_index);
    if (field->joystick == nullptr) {
        // Give the subsystem back: nothing else will.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        TS_ShowMessage(nullptr, "Please configure a controller first!");
        return;
    }
    // Button presses reach OnAxisCalibrationEvent as SDL events, so event reporting must be on
    // while the window is open.
    SDL_JoystickEventState(SDL_ENABLE);

    TS_Window *window = TS_NewWindow("Gamepad/Joystick calibration");
    field->window = window;
    field->prompt = TS_NewLabel("");
    TS_TableAddMany(window, TS_NewStrut(0, 1), field->prompt, TS_NewStrut(0, 1));
    TS_WindowSetAction(window, 0, nullptr);
    TS_WindowSetAction(window, 2, nullptr);
    TS_WindowSetAction(window, 1, TS_NewAbortAction(window));
    TS_WidgetSetAlign(window, TS_ALIGN_CENTER);

    if (button < 0) {
        field->stage = 0;
    } else {
        field->stage = 1;
        field->button = button;
        RecordUncentered(field);
    }
    ShowPrompt(field);

    // Saved before the hook is installed, so a removal event finds values to restore. There is one
    // saved pair and one hook, so two calibrations cannot be open together.
    saved_axis = *field->variable;
    saved_invert = *field->invert;
    TS_Connect(window, "closed", OnAxisCalibrationClosed, field);
    SetPadCaptureHook(OnAxisCalibrationEvent, field);
    field->continuation = continuation;
    field->device_gone = on_device_gone;
}
