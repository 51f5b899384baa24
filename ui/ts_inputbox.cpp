// ts_inputbox: string and int input boxes. Both kinds share every slot function below; the ops
// table a box carries says which kind it is.
#include "ui/ts_inputbox.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "ui/ts_padactions.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_speech.h"
#include "ui/ts_utf8.h"

static TS_InputBox *AsInputBox(TS_Widget *widget)
{
    return static_cast<TS_InputBox *>(widget);
}

static bool IsStringBox(const TS_InputBox *box)
{
    // The address of the ops table is the type tag, so a box must keep the table it was created
    // with: the cast of variable to char ** or int * rests on this test.
    return box->ops == &TS_StringInputOps;
}

static char **StringVariable(TS_InputBox *box)
{
    return static_cast<char **>(box->variable);
}

static int *IntVariable(TS_InputBox *box)
{
    return static_cast<int *>(box->variable);
}

int TS_LeadingInteger(const char *text)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Digits stop being added once value has passed INT_MAX + 1, so a long run of digits
        // cannot overflow the long long. The bound is one above INT_MAX so that "-2147483648" is
        // read in full before the sign is applied. For "99999999999" value stays at 9999999999
        // after ten digits and is then cut to INT_MAX.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (*p - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Copies src into the buffer, cut to size - 1 bytes without splitting a UTF-8 sequence.
static void CopyWhole(char *buffer, int size, const char *src)
{
    size_t length = strlen(src);
    if (length > static_cast<size_t>(size - 1)) {
        length = size - 1;
        // If the first byte left out is a continuation byte, the cut falls inside a sequence, so
        // it moves back to that sequence's lead byte. With size 4, "abé" (61 62 C3 A9) is first
        // cut at 3, where A9 stands, then at 2, which leaves "ab".
        while (length > 0 && (static_cast<unsigned char>(src[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    memcpy(buffer, src, length);
    buffer[length] = '\0';
}

static void LoadBuffer(TS_InputBox *box)
{
    if (IsStringBox(box)) {
        const char *value = *StringVariable(box);
        CopyWhole(box->buffer, box->size, value != nullptr ? value : "");
    } else {
        TS_Format(box->buffer, box->size, "%i", *IntVariable(box));
    }
}

// Leaves the buffer as it is: once editing is 0, the next draw reloads it from the variable. That
// is how Escape discards an edit.
static void StopEditing(TS_InputBox *box)
{
    box->editing = 0;
    TS_SetKeyMode(TS_KEYS_NORMAL);
}

// Stores the edit in the variable and announces it. Editing ends before "changed" runs, so a
// callback may close the window (or destroy the box) without the box committing a second time.
// A commit because the focus moved away announces it once the hand-over is over.
static void Commit(TS_InputBox *box, bool focus_lost)
{
    if (IsStringBox(box)) {
        char *copy = M_DupString(box->buffer);
        free(*StringVariable(box));
        *StringVariable(box) = copy;
    } else {
        *IntVariable(box) = TS_LeadingInteger(box->buffer);
    }
    StopEditing(box);
    if (focus_lost) {
        TS_EmitAfterHandOver(box, "changed");
    } else {
        TS_Emit(box, "changed");
    }
}

static void StartEditing(TS_InputBox *box)
{
    // A string box edits its current value, while an int box starts empty, so a typed number
    // replaces the old one. Committing an int box with nothing typed stores 0.
    if (IsStringBox(box)) {
        LoadBuffer(box);
    } else {
        box->buffer[0] = '\0';
    }
    TS_SetKeyMode(TS_KEYS_TEXT);
    box->editing = 1;
}

static void RemoveLastCodePoint(char *buffer)
{
    size_t length = strlen(buffer);
    if (length == 0) {
        return;
    }
    // Steps back over continuation bytes to the lead byte, so a whole character goes at once: "aé"
    // (61 C3 A9) is cut at 1 and leaves "a".
    --length;
    while (length > 0 && (static_cast<unsigned char>(buffer[length]) & 0xC0) == 0x80) {
        --length;
    }
    buffer[length] = '\0';
}

static void Append(TS_InputBox *box, int code_point)
{
    // This limit counts code points, the one below counts bytes. LoadBuffer cuts by bytes only, so
    // a box of width 3 (13 bytes) can start with 12 ASCII letters; it then takes no more until
    // Backspace brings it below 3.
    if (TS_Utf8Length(box->buffer) >= box->width) {
        return;
    }
    char bytes[5];
    char *end = TS_Utf8Put(bytes, code_point);
    size_t n = end - bytes;
    size_t length = strlen(box->buffer);
    // The >= keeps one byte for the terminator. Nothing is added when TS_Utf8Put produced no
    // bytes.
    if (n == 0 || length + n >= static_cast<size_t>(box->size)) {
        return;
    }
    memcpy(box->buffer + length, bytes, n);
    box->buffer[length + n] = '\0';
}

static void InputBoxMeasure(TS_Widget *widget)
{
    TS_InputBox *box = AsInputBox(widget);
    // The extra cell holds the cursor when the text has reached its full width.
    widget->w = box->width + 1;
    widget->h = 1;
}

static void InputBoxDraw(TS_Widget *widget)
{
    TS_InputBox *box = AsInputBox(widget);
    int w = static_cast<int>(widget->w);
    bool cursor = box->editing && widget->focused;

    if (cursor) {
        TS_SetBg(TS_COLOUR_BLACK, 0);
    } else {
        TS_WidgetHighlight(widget);
    }
    // Reading the variable at each draw shows changes made to it elsewhere without any notice to
    // the box. During an edit the buffer is the only copy of the typed text and must not be
    // reloaded.
    if (!box->editing) {
        LoadBuffer(box);
    }
    if (w <= 0) {
        return;
    }

    int length = TS_Utf8Length(box->buffer);
    int position;
    if (length > w - 1) {
        // Too long for the box: the end of the text, behind a mark saying that more comes first.
        TS_DrawGlyphs("\xae");
        // With w 10 and 15 code points, the mark takes one cell, 7 code points are skipped and the
        // last 8 are shown. That fills 9 cells and leaves the tenth for the cursor.
        if (w >= 2) {
            TS_DrawText(TS_Utf8Skip(box->buffer, length - (w - 2)));
        }
        position = w - 1;
    } else {
        TS_DrawText(box->buffer);
        position = length;
    }

    if (position < w) {
        if (cursor) {
            TS_SavedColours saved;
            TS_SaveColours(&saved);
            TS_SetBg(TS_COLOUR_BLACK, 1);
            TS_DrawText("_");
            TS_RestoreColours(&saved);
            ++position;
        }
        for (; position < w; ++position) {
            TS_DrawText(" ");
        }
    }
}

static int InputBoxKey(TS_Widget *widget, int key)
{
    TS_InputBox *box = AsInputBox(widget);

    if (!box->editing) {
        if (key == TS_KEY_ENTER) {
            StartEditing(box);
            return 1;
        }
        if ((key == TS_KEY_BACKSPACE || key == TS_KEY_DEL) && IsStringBox(box)) {
            // Clears the value at once, without "changed"; the key stays unhandled.
            char *empty = M_DupString("");
            free(*StringVariable(box));
            *StringVariable(box) = empty;
        }
        return 0;
    }

    if (key == TS_KEY_ENTER) {
        Commit(box, false);
    } else if (key == TS_KEY_ESCAPE) {
        // The variable has not been touched since editing began, so there is nothing to undo and
        // no "changed" to send.
        StopEditing(box);
    } else if (key == TS_KEY_BACKSPACE) {
        RemoveLastCodePoint(box->buffer);
    } else if (key >= 32 && key <= 126) {
        // Printable ASCII arrives as itself, and code points from 128 up arrive with
        // TS_UNICODE_BASE added. The latter are taken only if the font has a glyph for them.
        Append(box, key);
    } else if (key >= TS_UNICODE_BASE + 128) {
        int code_point = key - TS_UNICODE_BASE;
        if (TS_GlyphForCodePoint(code_point) >= 0) {
            Append(box, code_point);
        }
    }
    // While editing every key is taken, shown or not.
    return 1;
}

static void InputBoxDestroy(TS_Widget *widget)
{
    TS_InputBox *box = AsInputBox(widget);
    // Destroying a box in mid-edit drops the edit but must still bring back the normal key mode.
    // The variable and its string stay with the caller.
    if (box->editing) {
        StopEditing(box);
    }
    free(box->buffer);
    box->buffer = nullptr;
}

static void InputBoxMouse(TS_Widget *widget, int column, int row, int button)
{
    TS_InputBox *box = AsInputBox(widget);
    // Goes through the Enter key so that both ways of starting an edit share one path. The editing
    // test matters: without it a second click would commit.
    if (button == TS_MOUSE_LEFT && !box->editing) {
        TS_WidgetKey(widget, TS_KEY_ENTER);
    }
}

static void InputBoxFocusChanged(TS_Widget *widget, int focused)
{
    TS_InputBox *box = AsInputBox(widget);
    // Enter and Escape have already cleared editing, so leaving the box afterwards does not commit
    // again.
    if (!focused && box->editing) {
        Commit(box, true);
    }
}

const TS_WidgetOps TS_StringInputOps = {
    TS_FocusAlways,  InputBoxMeasure, InputBoxDraw, InputBoxKey,
    InputBoxDestroy, InputBoxMouse,   nullptr,      InputBoxFocusChanged,
};

// Has the same slots as the string table but must remain a separate object, since its address
// marks the kind. A slot changed in one table has to be changed in the other.
const TS_WidgetOps TS_IntInputOps = {
    TS_FocusAlways,  InputBoxMeasure, InputBoxDraw, InputBoxKey,
    InputBoxDestroy, InputBoxMouse,   nullptr,      InputBoxFocusChanged,
};

// "Player name, edit text, Enquiring Acolyte"; while editing, the buffer is the typed text.
static void DescribeInputBox(TS_Widget *widget, TS_Description *out)
{
    TS_InputBox *box = AsInputBox(widget);
    out->role = "edit text";
    if (IsStringBox(box)) {
        const char *value = *StringVariable(box);
        out->state = value != nullptr && value[0] != '\0' ? value : "blank";
    } else {
        out->state = std::to_string(*IntVariable(box));
    }
    out->typing = box->editing ? box->buffer : nullptr;
}

static TS_InputBox *NewInputBox(const TS_WidgetOps *ops, void *variable, int width, int min_size)
{
    TS_InputBox *box = TS_AllocWidget<TS_InputBox>();
    TS_WidgetInit(box, ops);
    TS_SpeechDescribeKind(ops, DescribeInputBox);
    // Delete clears a text that is not being edited; a controller reaches it through the
    // actions window.
    if (ops == &TS_StringInputOps) {
        TS_PadActionsDeclareKind(ops, TS_KEY_DEL, "Clear");
    }
    box->width = width > 0 ? width : 0;
    box->size = box->width * 4 + 1;
    if (box->size < min_size) {
        box->size = min_size;
    }
    box->buffer = static_cast<char *>(I_Realloc(nullptr, box->size));
    box->buffer[0] = '\0';
    box->editing = 0;
    box->variable = variable;
    return box;
}

TS_InputBox *TS_NewStringInput(char **variable, int width)
{
    return NewInputBox(&TS_StringInputOps, variable, width, 1);
}

TS_InputBox *TS_NewIntInput(int *variable, int width)
{
    // Room for any int in "%i", so a narrow box still shows the whole number (behind its mark).
    return NewInputBox(&TS_IntInputOps, variable, width, 12);
}
