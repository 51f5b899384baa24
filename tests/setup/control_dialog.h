// Shared by the control dialogs' tests: the fixture that binds a chosen game's variables with the
// screen open, and a dialog's rows as text for comparing row by row with the expected lists (a
// heading or other lone label as its text, a blank strut row as "", and a label followed by a
// binding field as "label: row", where row is the configuration row that saves the field's
// variable, "(not saved)" when none is bound to it).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/m_config.h"
#include "setup/binding.h"
#include "setup/keyinput.h"
#include "setup/mouseinput.h"
#include "tests/setup/shell_fixture.h"
#include "tests/setup/widget_walk.h"
#include "tests/support/screen_harness.h"
#include "tests/support/toolkit_passes.h"
#include "ui/ts_desktop.h"
#include "ui/ts_strut.h"

namespace shelltest
{

// The first bound configuration row (main file, then extra file) holding variable.
inline std::string SavedAs(const void *variable)
{
    for (ConfigFile *file : {&config_main, &config_extra}) {
        for (int i = 0; i < file->count; ++i) {
            const ConfigVariable &row = file->variables[i];
            if (row.bound && row.location == variable)
                return row.name;
        }
    }
    return "(not saved)";
}

// The ops of the two binding field kinds, taken from throw-away fields.
template <typename Field> const TS_WidgetOps *FieldOps(Field *(*make)(int *))
{
    int dummy = 0;
    Field *probe = make(&dummy);
    const TS_WidgetOps *ops = probe->ops;
    TS_WidgetDestroy(probe);
    return ops;
}
inline const TS_WidgetOps *KeyFieldOps()
{
    static const TS_WidgetOps *ops = FieldOps(NewKeyBindingField);
    return ops;
}
inline const TS_WidgetOps *MouseFieldOps()
{
    static const TS_WidgetOps *ops = FieldOps(NewMouseButtonField);
    return ops;
}

inline std::vector<std::string> DialogRows(TS_Widget *root)
{
    const TS_WidgetOps *key_ops = KeyFieldOps();
    const TS_WidgetOps *mouse_ops = MouseFieldOps();
    std::vector<std::string> rows;
    bool label_open = false; // the last row is a label still waiting for its field
    WalkWidgets(root, [&](TS_Widget *widget) {
        const void *variable = nullptr;
        if (widget->ops == key_ops)
            variable = static_cast<KeyBindingField *>(widget)->variable;
        else if (widget->ops == mouse_ops)
            variable = static_cast<MouseButtonField *>(widget)->variable;
        if (variable != nullptr && label_open) {
            rows.back() += ": " + SavedAs(variable);
            label_open = false;
            return;
        }
        label_open = false;
        if (widget->ops == LabelOps()) {
            rows.push_back(LabelText(static_cast<TS_Label *>(widget)));
            label_open = true;
        } else if (widget->ops == &TS_StrutOps && static_cast<TS_Strut *>(widget)->height > 0) {
            rows.push_back("");
        } else if (variable != nullptr) {
            rows.push_back("(field without label): " + SavedAs(variable));
        }
    });
    return rows;
}

// The games in the order of game_entries.
enum Game { VORN, BREVANE, QUOLM, PELLOX };

// A game chosen and bound as the setup does before it reads the files, with the screen open.
class ControlDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetShell();
        ASSERT_TRUE(screen.ok());
    }
    void TearDown() override { ResetShell(); }
    void Choose(Game game)
    {
        ResetShell();
        ChooseGame(game);
        BindGameVariables();
    }
    // The program variable bound to a configuration row.
    int *Variable(const char *name) { return static_cast<int *>(M_LookupVariable(name)->location); }
    std::string Screen()
    {
        TS_DrawDesktop();
        return screen.Text();
    }
    // count screen rows from row first, w cells each from column x.
    std::vector<std::string> Lines(int first, int count, int x, int w)
    {
        TS_DrawDesktop();
        std::vector<std::string> lines;
        for (int y = first; y < first + count; ++y)
            lines.push_back(screen.Row(y, x, w));
        return lines;
    }
    fixtures::ScreenHarness screen;
};

// A window holding one binding field of kind Field over the int variable (starting at initial),
// with the screen open; counts the field's "set" signals.
template <typename Field, Field *(*New)(int *), int initial, int width>
class BindingFieldTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.ok());
        window = TS_NewWindow("Bindings");
        field = New(&variable);
        TS_Connect(field, "set", fixtures::CountCall, &sets);
        TS_TableAdd(window, field);
        TS_DrawDesktop();
    }
    void TearDown() override { fixtures::CloseAllWindows(); }

    // The text of the capture window, or "" when the field's window is on top.
    std::string CaptureText()
    {
        TS_Window *top = TS_TopWindow();
        if (top == window || top == nullptr)
            return "";
        std::vector<std::string> texts = LabelTexts(top);
        return texts.size() == 1 ? texts[0] : "";
    }
    // Enter on the field with the given modifiers held.
    void StartWithEnter(SDL_Keymod mod = KMOD_NONE)
    {
        screen.HoldModifiers(mod);
        screen.Key(SDL_SCANCODE_RETURN, SDLK_UNKNOWN, mod);
        fixtures::Pump();
        screen.HoldModifiers(KMOD_NONE);
    }
    // The field's cells as drawn now.
    std::string Drawn()
    {
        TS_DrawDesktop();
        return screen.Row(field->y, field->x, width);
    }

    fixtures::ScreenHarness screen;
    int variable = initial;
    int sets = 0;
    TS_Window *window = nullptr;
    Field *field = nullptr;
};

} // namespace shelltest
