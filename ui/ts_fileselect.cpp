// ts_fileselect: the file selector, a wrapper around its own string input box. The path is
// typed: no system file chooser is involved, so the prompt and extensions are only kept.
#include "ui/ts_fileselect.h"

#include "ui/ts_screen.h"

const char *const TS_DIRECTORY_ONLY[] = {"__directory__", nullptr};

enum {
    // Longest path the field takes, in code points.
    FILE_SELECTOR_PATH_LENGTH = 1024,
};

static TS_FileSelector *AsFileSelector(TS_Widget *widget)
{
    return static_cast<TS_FileSelector *>(widget);
}

static void InnerChanged(TS_Widget *inputbox, void *user_data)
{
    TS_Emit(static_cast<TS_FileSelector *>(user_data), "changed");
}

static void FileSelectorMeasure(TS_Widget *widget)
{
    TS_FileSelector *selector = AsFileSelector(widget);
    TS_WidgetMeasure(selector->inputbox);
    widget->w = selector->width;
    widget->h = selector->inputbox->h;
}

// "≡ " and then the path field, which shows black while neither focused nor hovered.
static void FileSelectorDraw(TS_Widget *widget)
{
    TS_FileSelector *selector = AsFileSelector(widget);
    TS_InputBox *inputbox = selector->inputbox;
    inputbox->x = widget->x + 2;
    inputbox->y = widget->y;
    inputbox->w = widget->w >= 2 ? widget->w - 2 : 0;
    inputbox->h = widget->h;
    TS_DrawGlyphs("\xf0 ");
    TS_SetBg(TS_COLOUR_BLACK, 0);
    TS_WidgetDraw(inputbox);
}

static int FileSelectorKey(TS_Widget *widget, int key)
{
    return TS_WidgetKey(AsFileSelector(widget)->inputbox, key);
}

static void FileSelectorDestroy(TS_Widget *widget)
{
    TS_FileSelector *selector = AsFileSelector(widget);
    TS_WidgetDestroy(selector->inputbox);
    selector->inputbox = nullptr;
}

static void FileSelectorMouse(TS_Widget *widget, int column, int row, int button)
{
    TS_WidgetMouse(AsFileSelector(widget)->inputbox, column, row, button);
}

static void FileSelectorFocusChanged(TS_Widget *widget, int focused)
{
    TS_WidgetSetFocus(AsFileSelector(widget)->inputbox, focused);
}

const TS_WidgetOps TS_FileSelectorOps = {
    TS_FocusAlways,      FileSelectorMeasure, FileSelectorDraw, FileSelectorKey,
    FileSelectorDestroy, FileSelectorMouse,   nullptr,          FileSelectorFocusChanged,
};

TS_FileSelector *TS_NewFileSelector(char **variable, int width, const char *prompt,
                                    const char *const *extensions)
{
    TS_FileSelector *selector = TS_AllocWidget<TS_FileSelector>();
    TS_WidgetInit(selector, &TS_FileSelectorOps);
    selector->width = width;
    selector->prompt = prompt;
    selector->extensions = extensions;
    selector->inputbox = TS_NewStringInput(variable, FILE_SELECTOR_PATH_LENGTH);
    selector->inputbox->parent = selector;
    TS_Connect(selector->inputbox, "changed", InnerChanged, selector);
    return selector;
}
