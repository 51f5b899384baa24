// ts_fileselect: a path field behind a small file symbol. The path is typed into an inner string
// input box (owned by the selector) bound to the caller's string variable; its "changed" is
// passed on as the selector's "changed". The prompt and the extension list are kept for callers.
#pragma once

#include "ui/ts_inputbox.h"
#include "ui/ts_widget.h"

// The extension list of a selector that chooses a directory.
extern const char *const TS_DIRECTORY_ONLY[];

struct TS_FileSelector : TS_Widget {
    TS_InputBox *inputbox; // the path field, owned; its parent is the selector
    int width;             // cells of the whole selector
    const char *prompt;    // kept by reference
    const char *const
        *extensions; // ending with none, kept by reference; TS_DIRECTORY_ONLY for folders
};

extern const TS_WidgetOps TS_FileSelectorOps;

// A selector width cells wide editing *variable (a malloc'ed string or none, as for
// TS_NewStringInput; paths of up to 1024 code points). prompt and extensions must outlive it.
TS_FileSelector *TS_NewFileSelector(char **variable, int width, const char *prompt,
                                    const char *const *extensions);
