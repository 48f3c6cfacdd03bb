// embedded_demo: unpack the loading picture, the data and the music in turn, play, clean up.
#include "packaging/embedded_demo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "screen/loading_image.h"
#include "common/messages.h"
#include "common/paths.h"
#include "packaging/embedded_slots.h"
#include "packaging/resource_ids.h"
#include "platform/cabinet_read.h"
#include "platform/resource_table.h"
#include "player/demo_player.h"
#include "player/demo_script.h"
#include "player/demo_timeline.h"
#include "player/demo_warmup.h"
#include "runtime/scene_slots.h"
#include "platform/current_directory.h"
#include "platform/run_directory.h"
#include "platform/stop_signals.h"
#include "platform/program_arguments.h"
#include "platform/temp_directory.h"

#define DEMO_FILE_NAME_SIZE 1024

int hasDemoResources(const char* path) {
  static ResourceTable table;
  int status = readResourceTable(path, &table);
  if (status == RESOURCE_TABLE_DAMAGED || status == RESOURCE_TABLE_CUT) return -1;
  if (status != 0) return 0;  // a program file it cannot read carries nothing it could play
  for (int id : {RES_DEMO_DATA, RES_DEMO_MUSIC, RES_DEMO_LOADING})
    if (!findResource(&table, CAB_RESOURCE_TYPE, (uint32_t)id, 0)) return 0;
  return 1;
}

int hasEmbeddedDemo() { return hasDemoResources(programFileReadPath()); }

void reportDamagedPackage() {
  static ResourceTable table;
  if (readResourceTable(programFileReadPath(), &table) == RESOURCE_TABLE_CUT) {
    messageBoxf("The program file %s is damaged or cut short: it holds more than the program but no table of the "
                "demo resources it should end in, so the demo it should carry cannot be played. Copy or download "
                "it again whole, or package the demo again with -demoexe.",
                embeddedResourceFile());
    return;
  }
  messageBoxf("The program file %s ends in a table of demo resources that does not fit the file (damaged or cut "
              "short), so the demo it should carry cannot be played. Package the demo again with -demoexe.",
              embeddedResourceFile());
}

// For a full disk, what the user can do about it.
static void reportNoSpace(const char* words) {
  char temp[EMBEDDED_DIRECTORY_SIZE] = "";
  temporaryDirectory(temp, sizeof temp);
  messageBoxf("No space left in the temporary directory %s: the demo's %s could not be unpacked whole, so the "
              "demo does not play. Free some space there, or set TMPDIR to a directory with more room.",
              temp, words);
}

// The step's own message, then, for a full disk, what the user can do about it.
static void reportUnpackFailure(const char* what, const char* words, int code) {
  messageBoxf("Failed to open %s err=%d (%s)", what, code, cabinetErrorText(code));
  if (code == CABINET_ERROR_DISK_FULL) reportNoSpace(words);
}

// Back to a directory whose result does not matter: the data directory may be gone already.
static void returnTo(const char* directory) {
  int entered = setCurrentDirectory(directory);
  (void)entered;
}

// Loads the unpacked demo, deletes the data, unpacks and loads the music, plays; slot 1
// holds the data and is current. The order is the Windows copy's: the data's folder goes as
// soon as everything is in the engine, the music's only after the demo, and the loading
// picture goes before the half-second pause that every demo takes before its timeline.
static int playUnpackedDemo(DemoScript* script) {
  resetDemoRuntime(script);
  // The data's folder as it is wherever it has been moved: its path goes through the temporary
  // directory, whose owner may rename what is in it.
  char base[EMBEDDED_DIRECTORY_SIZE];
  snprintf(base, sizeof base, "%s", embeddedSlotEntry(1));
  verboseSceneLoad = 1;
  if (loadDemoScenes(script, base) != 0) {
    messageBoxf("Failed to load scenes");
    returnTo(base);
    releaseEmbeddedSlot(1);
    return -1;
  }
  returnTo(base);
  releaseEmbeddedSlot(1);  // everything the scenes need is in the engine now

  int code = extractEmbeddedSlot(2, RES_DEMO_MUSIC);
  if (code != 0) {
    reportUnpackFailure("music", "music", code);
    return -1;
  }
  if (enterEmbeddedSlot(2) != 0) {
    messageBoxf("Failed to use music");
    return -1;
  }
  prefetchDemoMusic(script);
  if (loadDemoMusic(script) != 0) {
    messageBoxf("Failed to load music");
    releaseEmbeddedSlot(2);
    return -1;
  }
  returnTo(base);
  hideLoadingImage();
  pauseBeforeTimeline(script);
  runDemoTimeline(script);
  releaseDemo(script);
  releaseEmbeddedSlot(2);  // the music plays from its files until the end
  return 0;
}

// Shows the loading picture from its own cabinet, then leaves the slot free for the data.
static int showEmbeddedLoadingImage() {
  int code = extractEmbeddedSlot(1, RES_DEMO_LOADING);
  if (code != 0) {
    reportUnpackFailure("loading", "loading picture", code);
    return -1;
  }
  if (enterEmbeddedSlot(1) != 0) {
    messageBoxf("Failed to use loading");
    releaseEmbeddedSlot(1);
    return -1;
  }
  showLoadingImage();
  releaseEmbeddedSlot(1);
  return 0;
}

// Unpacks the data into slot 1 and reads its demo description into `script`.
static int openEmbeddedData(DemoScript* script) {
  int code = extractEmbeddedSlot(1, RES_DEMO_DATA);
  if (code != 0) {
    reportUnpackFailure("data", "scenes and other files", code);
    return -1;
  }
  if (enterEmbeddedSlot(1) != 0) {
    messageBoxf("Failed to use data");
    return -1;
  }
  char name[DEMO_FILE_NAME_SIZE];
  if (findFirstMatchingFile("*.demo.ini", name, sizeof name) != 0) {
    releaseEmbeddedSlot(1);
    messageBoxf("Failed to find .demo.ini");
    return -1;
  }
  if (loadDemoScript(script, name) != 0) {
    releaseEmbeddedSlot(1);
    return -1;
  }
  return 0;
}

int playEmbeddedDemo() {
  DemoScript* script = static_cast<DemoScript*>(calloc(1, sizeof(DemoScript)));
  if (!script) return -1;
  // Interrupted, the demo ends as after Escape, so that its unpacked files go too.
  catchStopSignals();
  int result = -1;
  int resources = hasEmbeddedDemo();
  // Folders of earlier runs that were killed go first; a live run's folder stays.
  if (resources == 1) removeStaleRunDirectories();
  if (resources < 0) {
    reportDamagedPackage();
  } else if (resources == 0) {
    messageBoxf("Resources don't exist");
  } else if (makeEmbeddedRunDirectory() != 0) {
    int error = errno;
    char temp[EMBEDDED_DIRECTORY_SIZE] = "";
    temporaryDirectory(temp, sizeof temp);
    messageBoxf("Failed to make a private directory for the demo's files in the temporary directory %s (%s)", temp,
                strerror(error));
    if (cabinetErrorOf(error) == CABINET_ERROR_DISK_FULL) reportNoSpace("files");
  } else if (showEmbeddedLoadingImage() == 0 && openEmbeddedData(script) == 0) {
    result = playUnpackedDemo(script);
  }
  removeEmbeddedRunDirectory();  // whatever happened, nothing of this run stays behind
  free(script);
  return result;
}
