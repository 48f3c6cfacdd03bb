// open_file_dialog: the engine's file-open dialog in its own window.
#include "screen/open_file_dialog.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/current_directory.h"
#include "platform/file_lookup.h"
#include "platform/x_errors.h"

using namespace irr;

// Each description and pattern ends with its own \0. After the final "*.*\0", the array's implicit
// terminating NUL forms the empty string that ends the list.
const char OPEN_SCENE_FILTER[] =
    "Volq Scene (.volq)\0*.volq\0"
    "Volq Scene (lws.ini)\0*.lws.ini;*.lws.ini.bin\0"
    "Volq Demo (demo.ini)\0*.demo.ini\0"
    "DirectX Object(.x)\0*.x\0"
    "All\0*.*\0";

#define FILE_DIALOG_WIDTH 480
#define FILE_DIALOG_HEIGHT 400

// Shared by openFileDialog and fileDialogResult. Each open empties it first, so it reads "" until
// a file is accepted.
static char openFileResult[OPEN_FILE_RESULT_SIZE];

struct FileDialogState {
  IrrlichtDevice* device;
  gui::IGUIFileOpenDialog* dialog;
  core::stringw title;
  char startDirectory[4096];  // current directory at open, restored at close
  int result;  // 0 open, 1 chosen, -1 cancelled
};

static FileDialogState fileDialog;

// Reads the current directory on every call. A dialog re-added after a rejected name therefore
// starts where the user had browsed to. An empty reading passes nullptr, which leaves the start
// folder to the engine.
static void addDialog() {
  char start[4096];
  readCurrentDirectory(start, sizeof start);
  fileDialog.dialog = fileDialog.device->getGUIEnvironment()->addFileOpenDialog(
      fileDialog.title.c_str(), true, nullptr, -1, false, start[0] ? start : nullptr);
}

// Takes the dialog's chosen name as a full path; false when it is no existing file or too long.
static bool takeChosenFile() {
  const wchar_t* name = fileDialog.dialog->getFileName();
  if (!name || !*name) return false;
  // The engine widens each byte of a file name to one character; narrow it back the same way.
  std::string path;
  for (const wchar_t* c = name; *c; c++) path += static_cast<char>(*c);
  // A relative name is joined to the current directory, which the dialog has moved to the browsed
  // folder.
  if (path[0] != '/') {
    char dir[4096];
    if (readCurrentDirectory(dir, sizeof dir) != 0) return false;
    path = std::string(dir) + "/" + path;
  }
  // The buffer holds at most 259 characters plus the NUL, so a 260-character path is rejected. The
  // size + 1 bytes copied include the terminator.
  if (path.size() >= OPEN_FILE_RESULT_SIZE || !isRegularFile(path.c_str())) return false;
  memcpy(openFileResult, path.c_str(), path.size() + 1);
  return true;
}

class FileDialogReceiver : public IEventReceiver {
 public:
  bool OnEvent(const SEvent& event) override {
    // Once a result is set, every later event passes to the engine untouched, so the first choice
    // or cancel stays final.
    if (!fileDialog.device || fileDialog.result != 0) return false;
    if (event.EventType == EET_KEY_INPUT_EVENT && event.KeyInput.PressedDown &&
        event.KeyInput.Key == KEY_ESCAPE) {
      fileDialog.result = -1;
      // Returning true keeps the Escape press from reaching the engine.
      return true;
    }
    if (event.EventType != EET_GUI_EVENT || event.GUIEvent.Caller != fileDialog.dialog) return false;
    if (event.GUIEvent.EventType == gui::EGET_FILE_CHOOSE_DIALOG_CANCELLED) {
      fileDialog.result = -1;
    } else if (event.GUIEvent.EventType == gui::EGET_FILE_SELECTED) {
      // The engine's dialog closes itself; a name that is no existing file asks again.
      if (takeChosenFile()) fileDialog.result = 1;
      else fileDialog.dialog = nullptr;
    }
    // Returning false lets the engine's dialog go on and close itself after a choice or cancel.
    return false;
  }
};

static FileDialogReceiver fileDialogReceiver;

int openFileDialogWindow(const char* title) {
  // A second open first closes any window still open, which restores that window's start
  // directory.
  closeFileDialogWindow();
  openFileResult[0] = '\0';
  fileDialog.result = 0;
  fileDialog.title = core::stringw(title ? title : "");
  // A failed read leaves the start directory empty, so closing changes no directory.
  if (readCurrentDirectory(fileDialog.startDirectory, sizeof fileDialog.startDirectory) != 0)
    fileDialog.startDirectory[0] = '\0';
  installXErrorHandler();
  // The window is 480 x 400, 32 bits, windowed, with no stencil buffer and no vsync. Its events go
  // to fileDialogReceiver.
  fileDialog.device = createDevice(video::EDT_OPENGL,
                                   core::dimension2d<u32>(FILE_DIALOG_WIDTH, FILE_DIALOG_HEIGHT), 32,
                                   false, false, false, &fileDialogReceiver);
  if (!fileDialog.device) return -1;
  fileDialog.device->setWindowCaption(fileDialog.title.c_str());
  addDialog();
  // A device without a dialog counts as a failure. The device stays open until
  // closeFileDialogWindow.
  return fileDialog.dialog ? 0 : -1;
}

int stepFileDialog() {
  if (!fileDialog.device) return -1;
  // A finished result is returned again without pumping events or drawing.
  if (fileDialog.result != 0) return fileDialog.result;
  if (!fileDialog.device->run()) {  // the window was closed
    fileDialog.result = -1;
    return fileDialog.result;
  }
  // run() delivers queued events to the receiver, which may have just set the result, so it is
  // checked again before drawing.
  if (fileDialog.result != 0) return fileDialog.result;
  // After a rejected name the receiver cleared the dialog pointer, so a fresh dialog is added
  // here.
  if (!fileDialog.dialog) addDialog();
  video::IVideoDriver* videoDriver = fileDialog.device->getVideoDriver();
  videoDriver->beginScene(true, true, video::SColor(255, 212, 208, 200));
  fileDialog.device->getGUIEnvironment()->drawAll();
  videoDriver->endScene();
  return fileDialog.result;
}

const char* fileDialogResult() { return openFileResult; }

void closeFileDialogWindow() {
  if (!fileDialog.device) return;
  fileDialog.device->closeDevice();
  // One run after closeDevice lets the device handle its close request before the last reference
  // is dropped.
  fileDialog.device->run();
  fileDialog.device->drop();
  fileDialog.device = nullptr;
  fileDialog.dialog = nullptr;
  // The dialog changes directory while the user browses.
  if (fileDialog.startDirectory[0]) {
    // A failed restore is ignored. The window is already gone either way.
    int restored = setCurrentDirectory(fileDialog.startDirectory);
    (void)restored;
  }
}

IrrlichtDevice* fileDialogDevice() { return fileDialog.device; }

const char* openFileDialog(const char* filter, const char* title) {
  openFileResult[0] = '\0';
  int result = -1;
  if (openFileDialogWindow(title) == 0) {
    // Polls every 10 ms until a step reports 1 or -1.
    while ((result = stepFileDialog()) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  closeFileDialogWindow();
  // On cancel or failure the buffer is emptied again, so fileDialogResult also reads "".
  if (result != 1) {
    openFileResult[0] = '\0';
    return nullptr;
  }
  return openFileResult;
}
