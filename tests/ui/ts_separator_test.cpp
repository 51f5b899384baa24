// Separators inside windows: invisible on the frame line below the title, a caption there when
// labelled, and a joined line across the window elsewhere.

#include "ui/ts_separator.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/screen_harness.h"
#include "tests/ui/expected_screen.h"
#include "ui/ts_desktop.h"
#include "ui/ts_label.h"
#include "ui/ts_window.h"

namespace
{

TEST(Separator, MeasuresItsCaptionWithASpaceEitherSide)
{
    TS_Separator *separator = TS_NewSeparator(nullptr);
    TS_WidgetMeasure(separator);
    EXPECT_EQ(0u, separator->w);
    EXPECT_EQ(1u, separator->h);
    TS_SeparatorSetLabel(separator, "Options");
    TS_WidgetMeasure(separator);
    EXPECT_EQ(9u, separator->w);
    TS_WidgetDestroy(separator);
}

TEST(SeparatorScreen, CaptionReplacesTheBlankRowAndALaterOneJoinsTheFrame)
{
    fixtures::ScreenHarness screen;
    ASSERT_TRUE(screen.ok());
    TS_Window *window = TS_NewWindow("Sound");
    TS_TableAddMany(window, TS_NewSeparator("Options"), TS_NewLabel("first"),
                    TS_NewSeparator(nullptr), TS_NewLabel("second"));
    TS_DrawDesktop();
    ExpectedScreen expected;
    expected.At(27, 8,
                {
                    "┌─────────────────────────┐",
                    "│          Sound          │",
                    "├─ Options ───────────────┤",
                    "│ first                   │",
                    "├─────────────────────────┤",
                    "│ second                  │",
                    "├─────────────────────────┤",
                    "│ ESC=Close  ENTER=Select │",
                    "└─────────────────────────┘",
                });
    EXPECT_EQ(expected.Text(), screen.Text());
    EXPECT_EQ(10, screen.Fg(29, 10)); // the caption starts at the table's left edge, bright green
    EXPECT_EQ(11, screen.Fg(40, 10)); // the line is bright cyan
    TS_CloseWindow(window);
}

} // namespace
