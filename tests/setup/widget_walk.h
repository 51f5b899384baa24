// Finding the widgets of a dialog by kind, in table order (row by row, nested tables and scroll
// panes descended where they stand), so a test can reach what a dialog built without its code
// exposing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ui/ts_button.h"
#include "ui/ts_checkbox.h"
#include "ui/ts_label.h"
#include "ui/ts_scrollpane.h"
#include "ui/ts_table.h"
#include "ui/ts_window.h"

namespace shelltest
{

inline bool IsWidget(TS_Widget *cell)
{
    return cell != nullptr && cell != TS_CELL_SPAN_RIGHT && cell != TS_CELL_SPAN_DOWN &&
           cell != TS_CELL_EMPTY && cell != TS_CELL_ROW_END;
}

// Calls visit for every widget below root (root itself excluded), depth first in cell order.
inline void WalkWidgets(TS_Widget *root, const std::function<void(TS_Widget *)> &visit)
{
    if (root->ops == &TS_TableOps) {
        auto *table = static_cast<TS_Table *>(root);
        for (int i = 0; i < table->count; ++i) {
            TS_Widget *cell = table->cells[i];
            if (!IsWidget(cell))
                continue;
            visit(cell);
            WalkWidgets(cell, visit);
        }
    } else if (root->ops == &TS_ScrollPaneOps) {
        TS_Widget *child = static_cast<TS_ScrollPane *>(root)->child;
        visit(child);
        WalkWidgets(child, visit);
    }
}

// The widgets of one kind (identified by an ops table) below root, in order.
template <typename T> std::vector<T *> FindAll(TS_Widget *root, const TS_WidgetOps *ops)
{
    std::vector<T *> found;
    WalkWidgets(root, [&](TS_Widget *widget) {
        if (widget->ops == ops)
            found.push_back(static_cast<T *>(widget));
    });
    return found;
}

// The ops of a kind that does not export them, taken from a throw-away widget.
inline const TS_WidgetOps *OpsOf(TS_Widget *probe)
{
    const TS_WidgetOps *ops = probe->ops;
    TS_WidgetDestroy(probe);
    return ops;
}
inline const TS_WidgetOps *ButtonOps()
{
    static const TS_WidgetOps *ops = OpsOf(TS_NewButton(""));
    return ops;
}
inline const TS_WidgetOps *LabelOps()
{
    static const TS_WidgetOps *ops = OpsOf(TS_NewLabel(""));
    return ops;
}
inline const TS_WidgetOps *CheckBoxOps()
{
    static int unused;
    static const TS_WidgetOps *ops = OpsOf(TS_NewCheckBox("", &unused));
    return ops;
}

// The button below root whose label is text; none when there is none.
inline TS_Button *FindButton(TS_Widget *root, const std::string &text)
{
    for (TS_Button *button : FindAll<TS_Button>(root, ButtonOps()))
        if (text == button->label)
            return button;
    return nullptr;
}

// The check box below root whose label is text; none when there is none.
inline TS_CheckBox *FindCheckBox(TS_Widget *root, const std::string &text)
{
    for (TS_CheckBox *box : FindAll<TS_CheckBox>(root, CheckBoxOps()))
        if (text == box->label)
            return box;
    return nullptr;
}

// The labels of the buttons below root, in order.
inline std::vector<std::string> ButtonTexts(TS_Widget *root)
{
    std::vector<std::string> texts;
    for (TS_Button *button : FindAll<TS_Button>(root, ButtonOps()))
        texts.push_back(button->label);
    return texts;
}

// A label's lines joined by "\n".
inline std::string LabelText(const TS_Label *label)
{
    std::string text;
    for (int line = 0; line < label->height; ++line)
        text += (line ? "\n" : "") + std::string(label->lines[line]);
    return text;
}

// The texts of every label below root, in order.
inline std::vector<std::string> LabelTexts(TS_Widget *root)
{
    std::vector<std::string> texts;
    for (TS_Label *label : FindAll<TS_Label>(root, LabelOps()))
        texts.push_back(LabelText(label));
    return texts;
}

// Saves the rendered screen when FENLOW_SAVE_SCREENS names a folder, for a person to look at.
template <typename Harness> void MaybeSaveScreen(Harness &screen, const char *name)
{
    if (const char *dir = getenv("FENLOW_SAVE_SCREENS")) {
        EXPECT_TRUE(screen.SaveImage(std::string(dir) + "/" + name + ".bmp"));
    }
}

} // namespace shelltest
