// demo_player: preparation, playing and release of one demo.
#include "player/demo_player.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "common/paths.h"
#include "contained/contained_service.h"
#include "platform/current_directory.h"
#include "platform/file_lookup.h"
#include "player/demo_timeline.h"
#include "player/demo_warmup.h"
#include "player/music.h"
#include "runtime/scene_slots.h"
#include "scene/scene_handle.h"
#include "screen/engine_start.h"
#include "screen/loading_image.h"
#include "shader_translation/shader_compile.h"

static char baseDirectory[DEMO_BASE_DIRECTORY_SIZE];

// Enters a directory named by demo data (`\` and case as on Windows); -1 when it cannot.
static int enterDataDirectory(const char* directory) {
  if (!directory || !directory[0]) return -1;
  char resolved[DEMO_BASE_DIRECTORY_SIZE];
  if (!resolveDataPath(directory, resolved, sizeof resolved)) return -1;
  return setCurrentDirectory(resolved);
}

// Back to the demo's directory, which was current a moment ago.
static void enterBaseDirectory(const char* baseDir) {
  int entered = setCurrentDirectory(baseDir);
  (void)entered;
}

// The path of a part's music: an empty music directory is the demo's own, as the packager
// reads it, not the root.
static void musicPathOf(const DemoScript* script, const DemoPart* part, char* path, size_t size) {
  if (script->musicdirectory[0]) snprintf(path, size, "%s\\%s", script->musicdirectory, part->music);
  else snprintf(path, size, "%s", part->music);
}

void prefetchDemoMusic(const DemoScript* script) {
  for (int i = 0; i < script->partCount && i < MAX_DEMO_PARTS; i++) {
    if (!script->parts[i].music[0]) continue;
    char path[MUSIC_PATH_SIZE];
    musicPathOf(script, &script->parts[i], path, sizeof path);
    prefetchMusic(path);
  }
}

int playDemoFile(const char* path) {
  DemoScript* script = static_cast<DemoScript*>(calloc(1, sizeof(DemoScript)));
  if (!script) return -1;
  if (prepareDemo(script, path) != 0) {
    releaseDemo(script);
    free(script);
    return -1;
  }
  pauseBeforeTimeline(script);
  runDemoTimeline(script);
  releaseDemo(script);
  free(script);
  return 0;
}

int prepareDemo(DemoScript* script, const char* path) {
  // A directory cut to its buffer would be another one, and its scenes other scenes.
  if (path && dirPartLength(path) >= PATH_PART_BUFFER) {
    messageBoxf("The demo's directory is too long (%zu characters, at most %d): %s\n", dirPartLength(path),
                PATH_PART_BUFFER - 1, path);
    return -1;
  }
  if (loadDemoScript(script, path) != 0) return -1;
  resetDemoRuntime(script);
  verboseSceneLoad = 1;
  if (dirPart(path)[0] && enterDataDirectory(dirPart(path)) != 0) {
    messageBoxWithReason(errno, "Fail to enter the demo's directory %s\n", dirPart(path));
    return -1;
  }
  prefetchDemoMusic(script);  // decoding while the loading picture comes up
  showLoadingImage();
  snprintf(baseDirectory, sizeof baseDirectory, "%s", currentDirectory());
  std::string shaderFolder = script->shadersdirectory[0] ? std::string(baseDirectory) + "/" + script->shadersdirectory : "";
  setDemoShaderFolder(shaderFolder.c_str());
  if (loadDemoMusic(script) != 0) return -1;
  enterBaseDirectory(baseDirectory);
  if (loadDemoScenes(script, baseDirectory) != 0) return -1;
  hideLoadingImage();
  return 0;
}

void resetDemoRuntime(DemoScript* script) {
  for (int i = 0; i < MAX_DEMO_PARTS; i++) {
    DemoPart* part = &script->parts[i];
    part->musicId = part->slot = part->objBase = part->lightBase = part->emitterBase = -1;
    for (int k = 0; k < MAX_PART_EXTRAS; k++) {
      DemoExtra* extra = &part->extras[k];
      extra->visible = 0;
      extra->slot = extra->objBase = extra->lightBase = extra->emitterBase = -1;
    }
  }
}

int loadDemoMusic(DemoScript* script) {
  int result = 0;
  int nextId = 1;
  for (int i = 0; i < script->partCount && i < MAX_DEMO_PARTS && result == 0; i++) {
    DemoPart* part = &script->parts[i];
    if (!part->music[0]) continue;
    char path[MUSIC_PATH_SIZE];
    musicPathOf(script, part, path, sizeof path);
    addMusic(nextId, path);
    if (!slotListGet(musicList, nextId)) {
      messageBoxf("Fail to load music %s\n", part->music);
      result = -1;
    } else {
      part->musicId = nextId++;
    }
  }
  return result;
}

// Ids handed out so far over the demo.
struct SceneBases {
  int32_t object, light, emitter, slot;
};

// Loads one scene into the next slot from inside its directory; -1 when it did not load.
static int loadNextScene(SceneBases* bases, const char* baseDir, const char* directory,
                         const char* filename, int32_t reuse, int32_t isExtra) {
  enterBaseDirectory(baseDir);
  enterDataDirectory(directory);
  if (bases->slot >= SCENE_SLOT_COUNT) return -1;
  char resolved[DEMO_BASE_DIRECTORY_SIZE];
  resolveDataPath(filename, resolved, sizeof resolved);
  return loadSceneSlot(resolved, bases->slot, bases->object, bases->light, bases->emitter, reuse,
                       directory, isExtra);
}

// Hands the slot and bases to the scene just loaded into `bases->slot` and moves past it. An
// extra's lights move the light base on too, though an extra makes none: the Windows player
// counted them, and the ids of the scenes after it stay where they were there.
static void takeBases(SceneBases* bases, int32_t* slot, int32_t* objBase, int32_t* lightBase, int32_t* emitterBase) {
  *slot = bases->slot;
  *objBase = bases->object;
  *lightBase = bases->light;
  *emitterBase = bases->emitter;
  const SceneHandle* scene = sceneSlots[bases->slot].scene;
  bases->object += scene->objectTable->objectCount(scene);
  bases->light += scene->lightTable->lightCount(scene);
  bases->emitter += scene->emitterTable->emitterCount(scene);
  bases->slot++;
}

// Loads the scenes of every part and extra in order. Object ids start at 1, light and emitter
// ids at 0, as the Windows player numbered them: a demo holds 999 objects and 1000 lights and
// emitters, the same limits as there.
static int loadScenesInOrder(DemoScript* script, const char* baseDir) {
  SceneBases bases = {1, 0, 0, 0};
  for (int i = 0; i < script->partCount && i < MAX_DEMO_PARTS; i++) {
    DemoPart* part = &script->parts[i];
    shiftLoadingImage(i * 100 / script->partCount);
    if (part->filename[0]) {
      if (loadNextScene(&bases, baseDir, part->directory, part->filename, part->reuseobjects, 0) != 0) {
        messageBoxf("Fail to load scene %s\n", part->filename);
        enterBaseDirectory(baseDir);
        return -1;
      }
      takeBases(&bases, &part->slot, &part->objBase, &part->lightBase, &part->emitterBase);
    }
    for (int k = 0; k < part->extraCount && k < MAX_PART_EXTRAS; k++) {
      DemoExtra* extra = &part->extras[k];
      if (!extra->filename[0]) continue;
      if (loadNextScene(&bases, baseDir, extra->directory, extra->filename, extra->reuseobjects, 1) != 0) {
        messageBoxf("Fail to load in scene %s the extra id=%d %s\n", part->filename, k, extra->filename);
        enterBaseDirectory(baseDir);
        return -1;
      }
      takeBases(&bases, &extra->slot, &extra->objBase, &extra->lightBase, &extra->emitterBase);
    }
  }
  enterBaseDirectory(baseDir);
  return 0;
}

// What a survey of the load is given: the demo as it is before its scenes load, and where.
struct SurveyRequest {
  DemoScript script;
  char baseDirectory[DEMO_BASE_DIRECTORY_SIZE];
};

// The survey, in a worker: the same scenes loaded on an engine of its own with the null driver;
// the images, shaders and meshes it comes to are noted to the program instead of decoded.
static void surveyTask(const ContainedInput* input, ContainedOutput*) {
  static SurveyRequest request;
  if (input->requestSize != sizeof request) return;
  memcpy(&request, input->request, sizeof request);
  request.baseDirectory[sizeof request.baseDirectory - 1] = '\0';
  if (createNullEngine() != 0) return;
  loadScenesInOrder(&request.script, request.baseDirectory);
}

// Long enough for the largest demo's load, and the memory its meshes take.
static const ContainmentLimits kSurveyLimits = {120000, 2048ull << 20, 0};
static const int kSurveyTask = registerContainedTask(surveyTask, kSurveyLimits);

int loadDemoScenes(DemoScript* script, const char* baseDir) {
  // A survey runs ahead of the load, so that what the scenes decode is decoded side by side
  // before the load asks for it.
  ContainedJob survey;
  survey.task = kSurveyTask;
  SurveyRequest* request = static_cast<SurveyRequest*>(calloc(1, sizeof(SurveyRequest)));
  if (request) {
    request->script = *script;
    snprintf(request->baseDirectory, sizeof request->baseDirectory, "%s", baseDir);
    survey.request.assign(reinterpret_cast<const char*>(request), sizeof *request);
    survey.directory = baseDir;
    free(request);
    startContainedSurvey(&survey);
  }
  const int result = loadScenesInOrder(script, baseDir);
  endContainedSurvey();
  return result;
}

static bool demoSlot(int32_t slot) { return slot >= 0 && slot < SCENE_SLOT_COUNT; }

int releaseDemo(DemoScript* script) {
  for (int i = 0; i < script->partCount && i < MAX_DEMO_PARTS; i++) {
    DemoPart* part = &script->parts[i];
    if (part->music[0] && part->musicId >= 0 && slotListGet(musicList, part->musicId)) removeMusic(part->musicId);
  }
  // The extras of a part without a scene have slots of their own too: they are released
  // whether or not their part has one.
  for (int i = 0; i < script->partCount && i < MAX_DEMO_PARTS; i++) {
    DemoPart* part = &script->parts[i];
    if (part->filename[0] && demoSlot(part->slot)) unloadSceneSlot(part->slot);
    for (int k = 0; k < part->extraCount && k < MAX_PART_EXTRAS; k++) {
      DemoExtra* extra = &part->extras[k];
      if (extra->filename[0] && demoSlot(extra->slot)) unloadSceneSlot(extra->slot);
    }
  }
  return 0;
}
