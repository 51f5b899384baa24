// accessibility: the game's lighting, flash and palette effects and the level of extra light.
// Owns their seven program variables (every game binds all seven) and the "Accessibility" dialog,
// whose boxes and labels depend on the game.
#pragma once

struct TS_Widget;

// Binds the seven a11y_ variables of the extra file. Called once by BindGameVariables.
void BindAccessibilitySettings(void);

// Opens the "Accessibility" window for current_mission on top of the desktop. The "pressed"
// callback of the main menu's "Accessibility" button; both arguments are unused.
void OpenAccessibilityDialog(TS_Widget *widget, void *user_data);

// Test support: gives the seven variables their defaults again.
void ResetAccessibilitySettingsForTest(void);
