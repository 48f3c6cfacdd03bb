// screen_mode_dialog: asks a demo's user for the display mode in a small window of its own,
// built with the engine's GUI: the mode list, the "Windowed" check box and the "Start " button.
// Escape or closing the window cancels; Enter presses "Start ".
// Needs: screen_mode_rules for the list, display_modes for the X server's modes.
#pragma once

#include <irrlicht/irrlicht.h>

#include "screen/screen_mode_rules.h"

// Window and control rectangles in pixels (x, y, width, height).
#define SCREEN_MODE_DIALOG_WIDTH 220
#define SCREEN_MODE_DIALOG_HEIGHT 341
#define SCREEN_MODE_START_BUTTON 52, 19, 114, 36
#define SCREEN_MODE_LIST 3, 71, 214, 227
#define SCREEN_MODE_WINDOWED_BOX 6, 309, 73, 16
#define SCREEN_MODE_ITEM_HEIGHT 16

enum { SCREEN_MODE_START_ID = 1, SCREEN_MODE_LIST_ID = 1001, SCREEN_MODE_WINDOWED_ID = 1003 };

// Shows the dialog until Start or cancel; 0 with the chosen values, -1 when cancelled or no
// window could be opened.
int runScreenModeDialog(int* width, int* height, int* bits, int* windowed);

// The dialog in steps, for a caller that drives it with events.
// Opens the window listing `modes`; 0, or -1 when no window can be opened.
int openScreenModeDialog(const DisplayMode* modes, int count, const DisplayMode* desktop);
// Processes pending events and draws once: 0 while open, 1 after Start, -1 after cancel.
int stepScreenModeDialog();
// The values taken when Start was pressed.
void screenModeDialogChoice(int* width, int* height, int* bits, int* windowed);
// Closes the window.
void closeScreenModeDialog();
// The dialog's device (to post events to) and its list, while open.
irr::IrrlichtDevice* screenModeDialogDevice();
const ScreenModeList* screenModeDialogList();
