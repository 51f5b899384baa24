// The conditional wrapper and TS_OnlyIf.

#include "ui/ts_conditional.h"

#include <gtest/gtest.h>

#include "ui/ts_button.h"
#include "ui/ts_screen.h"
#include "ui/ts_sdl.h"
#include "ui/ts_strut.h"
#include "ui/ts_table.h"

namespace
{

// Checks that a conditional acts as its child while the variable matches and is empty and inert
// otherwise, that a table moves its selection off a child that vanishes, and that TS_OnlyIf
// settles the choice once, by swapping the widget. The conditional is given the variable's
// address, so the tests change an int and measure again to see the effect. The table test repeats
// measure, layout and draw as one pass, since the selection is checked only after all three.
int presses;
void Count(TS_Widget *, void *)
{
    ++presses;
}

TEST(Conditional, ForwardsEverythingOnlyWhileTheVariableHoldsTheValue)
{
    presses = 0;
    int mode = 8;
    TS_Button *child = TS_NewButtonCb("Configure", Count, nullptr);
    TS_Conditional *conditional = TS_NewConditional(&mode, 8, child);
    EXPECT_EQ(conditional, child->parent);

    TS_WidgetMeasure(conditional);
    // "Configure" has nine letters, and the button adds no cells around its text.
    EXPECT_EQ(9u, conditional->w);
    EXPECT_EQ(1u, conditional->h);
    EXPECT_EQ(1, TS_WidgetCanFocus(conditional));
    EXPECT_EQ(1, TS_WidgetKey(conditional, TS_KEY_ENTER));
    TS_WidgetMouse(conditional, 0, 0, TS_MOUSE_LEFT);
    // One press came from Enter and one from the click. The same total after mode changes shows
    // that neither gets through then.
    EXPECT_EQ(2, presses);
    TS_WidgetSetFocus(conditional, 1);
    EXPECT_EQ(1, child->focused);
    conditional->x = 5;
    conditional->y = 6;
    conditional->w = 30; // the cell is wider: the child keeps its own width
    TS_WidgetLayout(conditional);
    EXPECT_EQ(5, child->x);
    EXPECT_EQ(6, child->y);
    EXPECT_EQ(9u, child->w);
    TS_WidgetSetFocus(conditional, 0);

    mode = 1;
    TS_WidgetMeasure(conditional);
    EXPECT_EQ(0u, conditional->w);
    EXPECT_EQ(0u, conditional->h);
    EXPECT_EQ(0, TS_WidgetCanFocus(conditional));
    EXPECT_EQ(0, TS_WidgetKey(conditional, TS_KEY_ENTER));
    TS_WidgetMouse(conditional, 0, 0, TS_MOUSE_LEFT);
    EXPECT_EQ(2, presses);
    TS_WidgetDestroy(conditional); // destroys the child in either state
}

TEST(Conditional, TableMovesTheSelectionOnWhenTheFocusedChildDisappears)
{
    TS_ScreenBufferCreate();
    int shown = 1;
    TS_Button *inside = TS_NewButton("inside");
    TS_Button *after = TS_NewButton("after");
    TS_Table *table =
        TS_NewTableOf(1, TS_NewButton("before"), TS_NewConditional(&shown, 1, inside), after);
    TS_WidgetSetFocus(table, 1);
    // With one column a cell's index is also its row: cells[2] is the conditional, and the button
    // after it is in row 3.
    ASSERT_EQ(1, TS_TableFocusOn(table, table->cells[2]));
    EXPECT_EQ(1, inside->focused);

    shown = 0;
    TS_WidgetMeasure(table);
    TS_WidgetLayout(table);
    TS_WidgetDraw(table);
    EXPECT_EQ(3, table->selected_row); // a later row, not the one above
    EXPECT_EQ(1, after->focused);
    EXPECT_EQ(0, inside->focused); // the hidden child gave the focus up too

    // Shown again, it is not a second focused widget beside the selection.
    shown = 1;
    TS_WidgetMeasure(table);
    TS_WidgetLayout(table);
    TS_WidgetDraw(table);
    EXPECT_EQ(0, inside->focused);
    EXPECT_EQ(1, after->focused);
    TS_WidgetDestroy(table);
}

TEST(OnlyIf, KeepsTheWidgetOrReplacesItWithAnEmptyStrut)
{
    TS_Widget *kept = TS_NewButton("kept");
    EXPECT_EQ(kept, TS_OnlyIf(1, kept));
    // TS_OnlyIf returned the same pointer, so this single destroy covers both names.
    TS_WidgetDestroy(kept);

    TS_Widget *replaced = TS_OnlyIf(0, TS_NewButton("gone")); // ASan reports it if leaked
    ASSERT_EQ(&TS_StrutOps, replaced->ops);
    TS_WidgetMeasure(replaced);
    EXPECT_EQ(0u, replaced->w);
    EXPECT_EQ(0u, replaced->h);
    TS_WidgetDestroy(replaced);
}

} // namespace
