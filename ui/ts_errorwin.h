// ts_errorwin: the fatal error window, drawn by the program itself with the 8 x 16 font, for
// when the system's message box cannot be shown. Needs only SDL video, none of the toolkit's
// screen, so it works before the screen opens and while it is open.
#pragma once

// Opens a window titled title showing text (UTF-8, lines split at '\n' and wrapped at 72
// columns, at most 20 lines) above a centred ESC=Close, and waits until the player closes the
// window, presses Escape, Enter or Space, or clicks in it. 1 once dismissed; 0 when no window
// could be shown (no video, or a video driver that shows nothing). Leaves SDL video as it found
// it. Suits I_SetErrorWindow.
int TS_ShowErrorWindow(const char *title, const char *text);
