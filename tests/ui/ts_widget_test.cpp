// Signals, focus and the slot wrappers of the widget core.

#include "ui/ts_widget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/ts_button.h"
#include "ui/ts_label.h"
#include "ui/ts_separator.h"

namespace
{

// Exercises widgets directly, with no window or screen around them. Callbacks connected by signal
// name append markers to one shared vector, while functions in two hand-built slot tables bump
// shared counters. A test creates a widget, calls the core on it, and compares the markers or
// counts with what it expects. The fixture resets both records before each test, because they are
// globals that outlast it.
std::vector<intptr_t> calls;

// The marker is a small integer carried in the pointer value itself, so it must be converted back
// and never dereferenced.
void Record(TS_Widget *widget, void *user_data)
{
    calls.push_back(reinterpret_cast<intptr_t>(user_data));
}

// Destroys the widget while its own emission is still running; the marker is stored first, and
// nothing touches the widget afterwards.
void DestroyEmitter(TS_Widget *widget, void *user_data)
{
    calls.push_back(-1);
    TS_WidgetDestroy(widget);
}

// Adds one more connection every time it runs, so a second emission on the same widget would
// record 7 more than once.
void ConnectAnother(TS_Widget *widget, void *user_data)
{
    calls.push_back(-2);
    TS_Connect(widget, "pressed", Record, reinterpret_cast<void *>(intptr_t{7}));
}

// A kind with only the mandatory slots, counting what reaches it.
int measured, focus_changes, destroyed;
void CountMeasure(TS_Widget *widget)
{
    ++measured;
    widget->w = 3;
    widget->h = 1;
}
void DrawNothing(TS_Widget *widget) {}
void CountDestroy(TS_Widget *widget)
{
    ++destroyed;
}
void CountFocus(TS_Widget *widget, int focused)
{
    ++focus_changes;
}
// Filled by position, so the entries must follow the slot order of TS_WidgetOps. The null slots
// are what the wrapper test relies on.
const TS_WidgetOps bare_ops = {nullptr,      CountMeasure, DrawNothing, nullptr,
                               CountDestroy, nullptr,      nullptr,     nullptr};
// Differs from bare_ops only in the last slot, which receives focus changes.
const TS_WidgetOps focus_ops = {nullptr,      CountMeasure, DrawNothing, nullptr,
                                CountDestroy, nullptr,      nullptr,     CountFocus};

// The caller owns the result and must pass it to TS_WidgetDestroy.
TS_Widget *NewOf(const TS_WidgetOps *ops)
{
    TS_Widget *widget = TS_AllocWidget<TS_Widget>();
    TS_WidgetInit(widget, ops);
    return widget;
}

class WidgetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        calls.clear();
        measured = focus_changes = destroyed = 0;
    }
};

TEST_F(WidgetTest, Init_SetsTheDocumentedDefaults)
{
    TS_Widget *widget = NewOf(&bare_ops);
    EXPECT_EQ(&bare_ops, widget->ops);
    EXPECT_NE(nullptr, widget->signals);
    EXPECT_EQ(1, widget->visible);
    EXPECT_EQ(TS_ALIGN_LEFT, widget->align);
    EXPECT_EQ(0, widget->focused);
    EXPECT_EQ(nullptr, widget->parent);
    TS_WidgetDestroy(widget);
    EXPECT_EQ(1, destroyed);
}

// The two connections marked 9 are near misses: "change" is a prefix of the emitted name and
// "Changed" differs only in case. A 9 in the result would mean the match had become too loose.
TEST_F(WidgetTest, Emit_RunsExactNameMatchesInConnectionOrder)
{
    TS_Widget *widget = TS_NewButton("x");
    TS_Emit(widget, "pressed"); // nothing connected: nothing happens
    TS_Connect(widget, "changed", Record, reinterpret_cast<void *>(intptr_t{1}));
    TS_Connect(widget, "change", Record, reinterpret_cast<void *>(intptr_t{9}));
    TS_Connect(widget, "Changed", Record, reinterpret_cast<void *>(intptr_t{9}));
    TS_Connect(widget, "changed", Record, reinterpret_cast<void *>(intptr_t{2}));
    TS_Connect(widget, "pressed", Record, reinterpret_cast<void *>(intptr_t{3}));
    TS_Emit(widget, "changed");
    EXPECT_EQ((std::vector<intptr_t>{1, 2}), calls);
    TS_WidgetDestroy(widget);
}

// The second callback still runs after the first has destroyed the widget, giving -1 then 5. It
// therefore gets a widget it must not use, and the test makes no second destroy call.
TEST_F(WidgetTest, Emit_GoesOnSafelyAfterACallbackDestroysTheWidget)
{
    TS_Widget *widget = TS_NewButton("Close");
    TS_Connect(widget, "pressed", DestroyEmitter, nullptr);
    TS_Connect(widget, "pressed", Record, reinterpret_cast<void *>(intptr_t{5}));
    TS_Emit(widget, "pressed");
    EXPECT_EQ((std::vector<intptr_t>{-1, 5}), calls);

    // The allocator and signal tables still work for the next widget.
    TS_Widget *next = TS_NewButton("Next");
    TS_Connect(next, "pressed", Record, reinterpret_cast<void *>(intptr_t{6}));
    TS_Emit(next, "pressed");
    EXPECT_EQ((std::vector<intptr_t>{-1, 5, 6}), calls);
    TS_WidgetDestroy(next);
}

TEST_F(WidgetTest, Emit_SeesConnectionsMadeDuringTheEmission)
{
    TS_Widget *widget = TS_NewButton("x");
    TS_Connect(widget, "pressed", ConnectAnother, nullptr);
    TS_Emit(widget, "pressed");
    EXPECT_EQ((std::vector<intptr_t>{-2, 7}), calls);
    TS_WidgetDestroy(widget);
}

// Going 0 to 1 counts once, repeating 1 adds nothing, and going back to 0 makes the count 2.
TEST_F(WidgetTest, SetFocus_TellsTheKindOnlyWhenTheFlagChanges)
{
    TS_Widget *widget = NewOf(&focus_ops);
    TS_WidgetSetFocus(widget, 1);
    TS_WidgetSetFocus(widget, 1);
    EXPECT_EQ(1, widget->focused);
    EXPECT_EQ(1, focus_changes);
    TS_WidgetSetFocus(widget, 0);
    EXPECT_EQ(2, focus_changes);
    TS_WidgetSetFocus(nullptr, 1); // harmless
    TS_WidgetDestroy(widget);
}

TEST_F(WidgetTest, Wrappers_TreatEmptySlotsAsHarmless)
{
    TS_Widget *widget = NewOf(&bare_ops);
    EXPECT_EQ(0, TS_WidgetKey(widget, 13));
    EXPECT_EQ(0, TS_WidgetCanFocus(widget));
    TS_WidgetMouse(widget, 0, 0, 256);
    TS_WidgetLayout(widget);
    TS_WidgetSetFocus(widget, 1); // no focus_changed slot
    TS_WidgetMeasure(widget);
    EXPECT_EQ(1, measured);
    // CountMeasure sets the width to 3, so this shows that the wrapper reached the slot.
    EXPECT_EQ(3u, widget->w);
    TS_WidgetDestroy(widget);

    // Labels and separators take no keys.
    TS_Widget *label = TS_NewLabel("text");
    TS_Widget *separator = TS_NewSeparator("Options");
    EXPECT_EQ(0, TS_WidgetKey(label, 13));
    EXPECT_EQ(0, TS_WidgetKey(separator, ' '));
    EXPECT_EQ(0, TS_WidgetCanFocus(label));
    TS_WidgetDestroy(label);
    TS_WidgetDestroy(separator);
}

} // namespace
