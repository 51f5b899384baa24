// The rows of a control dialog as text, for comparing row by row with the expected lists: a
// heading or other lone label as its text, a blank strut row as "", and a label followed by a
// binding field as "label: row", where row is the configuration row that saves the field's
// variable ("(not saved)" when none is bound to it).
#pragma once

#include <string>
#include <vector>

#include "config/m_config.h"
#include "setup/keyinput.h"
#include "setup/mouseinput.h"
#include "tests/setup/widget_walk.h"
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

} // namespace shelltest
