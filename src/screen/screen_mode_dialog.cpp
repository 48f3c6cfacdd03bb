// screen_mode_dialog: the engine-GUI window that stands in for the modal mode dialog.
#include "screen/screen_mode_dialog.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/messages.h"
#include "platform/x_errors.h"

using namespace irr;

// Cleared each time the dialog opens.
struct ScreenModeDialogState {
  // The chosen mode is copied from the selected list entry. windowed is 1 when the box was
  // checked. All four stay 0 from the memset until Start succeeds.
  int width, height, bits, windowed;
  int result;  // 0 open, 1 started, -1 cancelled
  // Filled by buildScreenModeList. The list box rows are added in the same order, so a selected
  // row index also indexes list.modes.
  ScreenModeList list;
  IrrlichtDevice* device;
  gui::IGUIListBox* listBox;
  gui::IGUICheckBox* windowedBox;
};

static ScreenModeDialogState state;

// Turns a position and size into corners. For example, box(10, 20, 100, 30) spans (10, 20) to
// (110, 50).
static core::rect<s32> box(int x, int y, int w, int h) { return core::rect<s32>(x, y, x + w, y + h); }

// Takes the selected mode; with nothing selected Start does nothing and the dialog stays.
static void pressStart() {
  int selected = state.listBox->getSelected();
  // The bounds check covers a selection of -1 (nothing selected) and any index past the built
  // list.
  if (selected < 0 || selected >= state.list.count) return;
  const DisplayMode* mode = &state.list.modes[selected];
  state.width = mode->width;
  state.height = mode->height;
  state.bits = mode->bits;
  state.windowed = state.windowedBox->isChecked() ? 1 : 0;
  state.result = 1;
}

class ScreenModeDialogReceiver : public IEventReceiver {
 public:
  bool OnEvent(const SEvent& event) override {
    // After Start or cancel has set the result, every later event passes through unhandled.
    if (!state.device || state.result != 0) return false;
    if (event.EventType == EET_GUI_EVENT && event.GUIEvent.EventType == gui::EGET_BUTTON_CLICKED &&
        event.GUIEvent.Caller && event.GUIEvent.Caller->getID() == SCREEN_MODE_START_ID) {
      pressStart();
      return true;
    }
    if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown) {
      if (event.KeyInput.Key == KEY_ESCAPE) {
        state.result = -1;
        return true;
      }
      // Return does the same as the Start button, including doing nothing when no row is selected.
      if (event.KeyInput.Key == KEY_RETURN) {
        pressStart();
        return true;
      }
    }
    return false;
  }
};

static ScreenModeDialogReceiver receiver;

int openScreenModeDialog(const DisplayMode* modes, int count, const DisplayMode* desktop) {
  // The close must come before the memset. Otherwise the old device pointer would be wiped without
  // the device being closed and dropped.
  closeScreenModeDialog();
  memset(&state, 0, sizeof state);
  buildScreenModeList(modes, count, desktop, &state.list);

  installXErrorHandler();
  state.device = createDevice(video::EDT_OPENGL,
                              core::dimension2d<u32>(SCREEN_MODE_DIALOG_WIDTH, SCREEN_MODE_DIALOG_HEIGHT),
                              32, false, false, false, &receiver);
  if (!state.device) return -1;
  state.device->setWindowCaption(L"Screen Mode");
  gui::IGUIEnvironment* gui = state.device->getGUIEnvironment();

  gui->addButton(box(SCREEN_MODE_START_BUTTON), nullptr, SCREEN_MODE_START_ID, L"Start ");
  state.listBox = gui->addListBox(box(SCREEN_MODE_LIST), nullptr, SCREEN_MODE_LIST_ID, true);
  state.listBox->setItemHeight(SCREEN_MODE_ITEM_HEIGHT);
  for (int i = 0; i < state.list.count; i++) {
    core::stringw label(state.list.labels[i]);
    state.listBox->addItem(label.c_str());
  }
  // Preselects the index that buildScreenModeList chose, so Start or Return works without a click.
  state.listBox->setSelected(state.list.selected);
  state.windowedBox = gui->addCheckBox(false, box(SCREEN_MODE_WINDOWED_BOX), nullptr,
                                       SCREEN_MODE_WINDOWED_ID, L"Windowed");
  // Focus goes to the list, so key presses reach it before any click.
  gui->setFocus(state.listBox);
  return 0;
}

int stepScreenModeDialog() {
  if (!state.device) return -1;
  if (state.result != 0) return state.result;
  // Closing the window counts as a cancel.
  if (!state.device->run()) {  // the window was closed
    state.result = -1;
    return state.result;
  }
  // The receiver may have set the result while run() delivered events.
  if (state.result != 0) return state.result;
  video::IVideoDriver* driver = state.device->getVideoDriver();
  driver->beginScene(true, true, video::SColor(255, 212, 208, 200));
  state.device->getGUIEnvironment()->drawAll();
  driver->endScene();
  return state.result;
}

// Meaningful only after a result of 1. Before that it yields the zeros left by the memset.
void screenModeDialogChoice(int* width, int* height, int* bits, int* windowed) {
  *width = state.width;
  *height = state.height;
  *bits = state.bits;
  *windowed = state.windowed;
}

void closeScreenModeDialog() {
  if (!state.device) return;
  state.device->closeDevice();
  // One run after closeDevice lets the device handle its close request before the drop.
  state.device->run();
  state.device->drop();
  state.device = nullptr;
  state.listBox = nullptr;
  state.windowedBox = nullptr;
}

IrrlichtDevice* screenModeDialogDevice() { return state.device; }

// The list outlives the window and is cleared only by the next open.
const ScreenModeList* screenModeDialogList() { return &state.list; }

int runScreenModeDialog(int* width, int* height, int* bits, int* windowed) {
  // Room for 4 * SCREEN_MODE_TABLE_SIZE modes. The returned count says how many listDisplayModes
  // filled.
  static DisplayMode modes[4 * SCREEN_MODE_TABLE_SIZE];
  DisplayMode desktop{};
  int count = listDisplayModes(modes, 4 * SCREEN_MODE_TABLE_SIZE, &desktop);
  // A negative count or a failed open is reported as a device failure. The close does nothing when
  // no device was made.
  if (count < 0 || openScreenModeDialog(modes, count, &desktop) != 0) {
    closeScreenModeDialog();
    messageBoxf("fails to createDevice");  // no display: not even the dialog can open
    return -1;
  }
  int result;
  while ((result = stepScreenModeDialog()) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The outputs are written only after Start, so on cancel the caller's variables keep their
  // values.
  if (result == 1) screenModeDialogChoice(width, height, bits, windowed);
  closeScreenModeDialog();
  // Returns 0 for a started mode, and -1 for Escape or a closed window.
  return result == 1 ? 0 : -1;
}
