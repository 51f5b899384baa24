// screen: opening the setup's screen, at start-up and again after a launch that did not start
// the game, and closing it before a launch and at the end. Owns the start-up look of the
// window: the player's video driver setting, the program's four palette changes, the window
// icon and the desktop title.
#pragma once

// Applies the video driver setting, opens the screen, sets the four palette changes, the window
// icon and the desktop title, and starts controller input (TS_StartPadInput); nothing is drawn
// yet. A screen that cannot be opened ends the
// program with "Failed to initialize GUI\n" and SDL's reason on standard error and status -1.
void SetupOpenScreen(void);
// As SetupOpenScreen for a screen closed by a launch that then failed: when the screen does not
// open again, it is tried once more with SDL's software renderer (TS_ScreenOpenSoftware) before
// the program ends.
void SetupReopenScreen(void);
// Closes the screen, the window's or the terminal's (which gets its own settings back), before
// the game is launched on it and before the program ends.
void SetupCloseScreen(void);

// New string: the desktop title for the chosen game ("Fenlow Quolm Setup ver 7.0.0").
char *SetupTitle(void);

// Puts SetupTitle into the desktop's title line.
void SetDesktopTitle(void);
