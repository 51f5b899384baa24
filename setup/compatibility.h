// compatibility: the extended engine's own options (the fenlow_ names) and the two switches that
// bring back the classic limits on saved games and demos. No dialog edits them: they are bound so
// that each game's extra configuration file carries, unchanged, exactly the options its engine
// understands.
#pragma once

// Binds, for current_mission, the compatibility switches (every game but Vorn) and the extended
// options marked for that game. A mission of none of the four games binds only the two switches.
// Called once by BindGameVariables.
void BindExtendedSettings(void);

// Test support: gives every option and switch its default again.
void ResetExtendedSettingsForTest(void);
