// ts_spinctrl: int and float spin controls. Outside editing the text buffer only mirrors the
// value as drawn; the variable itself is what the control steps, parses into and clamps.
#include "ui/ts_spinctrl.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/ts_inputbox.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"

static TS_SpinControl *AsSpin(TS_Widget *widget)
{
    return static_cast<TS_SpinControl *>(widget);
}

static int *IntVariable(TS_SpinControl *spin)
{
    return static_cast<int *>(spin->variable);
}

static float *FloatVariable(TS_SpinControl *spin)
{
    return static_cast<float *>(spin->variable);
}

// Decimal places of the step: ceiling(-log10(step)); 1 for the usual 0.1.
static int StepDigits(const TS_SpinControl *spin)
{
    return static_cast<int>(std::ceil(-std::log10(static_cast<double>(spin->step.f))));
}

static void StepFormat(const TS_SpinControl *spin, char *format, size_t size)
{
    int digits = StepDigits(spin);
    if (digits <= 0) {
        TS_CopyString(format, "%.1f", size);
    } else {
        TS_Format(format, size, "%%.%if", digits);
    }
}

static void FormatValue(TS_SpinControl *spin)
{
    if (spin->kind == TS_SPIN_INT) {
        TS_Format(spin->text, spin->text_size, "%i", *IntVariable(spin));
    } else {
        char format[16];
        StepFormat(spin, format, sizeof(format));
        TS_Format(spin->text, spin->text_size, format, static_cast<double>(*FloatVariable(spin)));
    }
}

static int IntLength(int value)
{
    char text[16];
    return TS_Format(text, sizeof(text), "%i", value);
}

// The integer part of a float bound, truncated toward zero and kept inside the int range.
static int IntegerPart(float value)
{
    double part = std::trunc(static_cast<double>(value));
    if (!(part > INT_MIN)) {
        return INT_MIN;
    }
    if (!(part < INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(part);
}

// Cells the value takes: the longer bound.
static int ValueWidth(const TS_SpinControl *spin)
{
    if (spin->kind == TS_SPIN_INT) {
        int a = IntLength(spin->minimum.i), b = IntLength(spin->maximum.i);
        return a > b ? a : b;
    }
    int digits = StepDigits(spin);
    int extra = digits > 0 ? digits + 1 : 0;
    int a = IntLength(IntegerPart(spin->minimum.f)) + extra;
    int b = IntLength(IntegerPart(spin->maximum.f)) + extra;
    return a > b ? a : b;
}

static void Clamp(TS_SpinControl *spin)
{
    if (spin->kind == TS_SPIN_INT) {
        int *value = IntVariable(spin);
        if (*value > spin->maximum.i) {
            *value = spin->maximum.i;
        } else if (*value < spin->minimum.i) {
            *value = spin->minimum.i;
        }
    } else {
        float *value = FloatVariable(spin);
        if (*value > spin->maximum.f) {
            *value = spin->maximum.f;
        } else if (*value < spin->minimum.f) {
            *value = spin->minimum.f;
        }
    }
}

// Leading decimal number in fixed notation (no exponent, whatever the locale); 0 when none.
static float LeadingDecimal(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p == '+') {
        ++p;
    }
    double value = 0.0;
    auto result = std::from_chars(p, p + strlen(p), value, std::chars_format::fixed);
    if (result.ec != std::errc() || !std::isfinite(value)) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

static void Parse(TS_SpinControl *spin)
{
    if (spin->kind == TS_SPIN_INT) {
        *IntVariable(spin) = TS_LeadingInteger(spin->text);
    } else {
        *FloatVariable(spin) = LeadingDecimal(spin->text);
    }
}

// Adds direction steps (-1 or +1) and clamps.
static void Step(TS_SpinControl *spin, int direction)
{
    if (spin->kind == TS_SPIN_INT) {
        long long value = static_cast<long long>(*IntVariable(spin)) + direction * spin->step.i;
        value = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value;
        *IntVariable(spin) = static_cast<int>(value);
    } else {
        *FloatVariable(spin) += static_cast<float>(direction) * spin->step.f;
    }
    Clamp(spin);
}

static void SpinMeasure(TS_Widget *widget)
{
    widget->w = ValueWidth(AsSpin(widget)) + 5;
    widget->h = 1;
}

static void SpinDraw(TS_Widget *widget)
{
    TS_SpinControl *spin = AsSpin(widget);
    TS_SavedColours saved;
    TS_SaveColours(&saved);

    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    TS_DrawGlyphs("\x1b ");
    TS_RestoreColours(&saved);

    if (widget->focused && spin->editing) {
        TS_SetBg(TS_COLOUR_BLACK, 0);
    } else {
        TS_WidgetHighlight(widget);
    }
    if (!spin->editing) {
        FormatValue(spin);
    }
    // Right-aligned. A value longer than the cells (one read from a file, outside the bounds) is
    // cut to them, its last cell a raw 175 (») saying that more follows, so the arrow after it
    // stays in place.
    int cells = static_cast<int>(widget->w) - 4;
    int lead = cells - TS_Utf8Length(spin->text);
    if (lead >= 0) {
        TS_DrawSpaces(lead);
        TS_DrawText(spin->text);
    } else {
        TS_DrawTextCut(spin->text, cells);
    }
    TS_RestoreColours(&saved);

    TS_SetFg(TS_COLOUR_BRIGHT_CYAN);
    TS_DrawGlyphs(" \x1a");
    TS_RestoreColours(&saved);
}

static int SpinKey(TS_Widget *widget, int key)
{
    TS_SpinControl *spin = AsSpin(widget);

    if (!spin->editing) {
        switch (key) {
        case TS_KEY_ENTER:
            spin->text[0] = '\0';
            spin->editing = 1;
            return 1;
        case TS_KEY_LEFT:
            Step(spin, -1);
            return 1;
        case TS_KEY_RIGHT:
            Step(spin, +1);
            return 1;
        default:
            return 0;
        }
    }

    if (key == TS_KEY_ENTER) {
        Parse(spin);
        spin->editing = 0;
        Clamp(spin);
        return 1;
    }
    if (key == TS_KEY_ESCAPE) {
        spin->editing = 0;
        return 1;
    }
    if (key == '-' || key == '.' || (key >= '0' && key <= '9')) {
        size_t length = strlen(spin->text);
        if (TS_Utf8Length(spin->text) < ValueWidth(spin) &&
            length < static_cast<size_t>(spin->text_size - 2)) {
            spin->text[length] = static_cast<char>(key);
            spin->text[length + 1] = '\0';
        }
        return 1;
    }
    if (key == TS_KEY_BACKSPACE) {
        size_t length = strlen(spin->text);
        if (length > 0) {
            spin->text[length - 1] = '\0';
        }
        return 1;
    }
    // Anything else (Tab, arrows) goes on to the table while the number is being typed.
    return 0;
}

static void SpinDestroy(TS_Widget *widget) {}

// The two cells at each end are the arrows; any button steps there.
static void SpinMouse(TS_Widget *widget, int column, int row, int button)
{
    TS_SpinControl *spin = AsSpin(widget);
    int offset = column - widget->x;
    int direction = 0;
    if (offset == 0 || offset == 1) {
        direction = -1;
    } else if (offset >= static_cast<int>(widget->w) - 2) {
        direction = +1;
    }
    if (direction != 0) {
        // A click on an arrow drops a number being typed and steps the value shown.
        spin->editing = 0;
        Step(spin, direction);
    }
}

// On gaining and on losing the focus the value is taken back from the text as displayed, which
// rounds a float to the shown precision. Outside editing the text is made from the variable
// first, so a step or an outside change not yet drawn is not undone.
static void SpinFocusChanged(TS_Widget *widget, int focused)
{
    TS_SpinControl *spin = AsSpin(widget);
    if (!spin->editing) {
        FormatValue(spin);
    }
    Parse(spin);
    spin->editing = 0;
    Clamp(spin);
}

const TS_WidgetOps TS_SpinControlOps = {
    TS_FocusAlways, SpinMeasure, SpinDraw, SpinKey,
    SpinDestroy,    SpinMouse,   nullptr,  SpinFocusChanged,
};

// "Mouse speed, spin, 5": the value as it is shown; while a number is typed, that text.
static void DescribeSpin(TS_Widget *widget, TS_Description *out)
{
    TS_SpinControl *spin = AsSpin(widget);
    out->role = "spin";
    // "%f" of the largest float is 46 characters: the value fits whole.
    char value[64];
    if (spin->kind == TS_SPIN_INT) {
        TS_Format(value, sizeof(value), "%i", *IntVariable(spin));
    } else {
        char format[16];
        StepFormat(spin, format, sizeof(format));
        TS_Format(value, sizeof(value), format, static_cast<double>(*FloatVariable(spin)));
    }
    out->state = value;
    out->typing = spin->editing ? spin->text : nullptr;
}

static TS_SpinControl *NewSpin(int kind, void *variable)
{
    TS_SpinControl *spin = TS_AllocWidget<TS_SpinControl>();
    TS_WidgetInit(spin, &TS_SpinControlOps);
    TS_SpeechDescribeKind(&TS_SpinControlOps, DescribeSpin);
    spin->kind = kind;
    spin->variable = variable;
    spin->editing = 0;
    spin->text_size = TS_SPIN_TEXT_SIZE;
    return spin;
}

TS_SpinControl *TS_NewIntSpin(int *variable, int minimum, int maximum)
{
    TS_SpinControl *spin = NewSpin(TS_SPIN_INT, variable);
    spin->minimum.i = minimum;
    spin->maximum.i = maximum;
    spin->step.i = 1;
    FormatValue(spin);
    return spin;
}

TS_SpinControl *TS_NewFloatSpin(float *variable, float minimum, float maximum)
{
    TS_SpinControl *spin = NewSpin(TS_SPIN_FLOAT, variable);
    spin->minimum.f = minimum;
    spin->maximum.f = maximum;
    spin->step.f = 0.1f;
    FormatValue(spin);
    return spin;
}
