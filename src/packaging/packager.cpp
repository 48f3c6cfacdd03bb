// packager: the "-demoexe" tool.
#include "packaging/packager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <thread>

#include "app/messages.h"
#include "app/paths.h"
#include "packaging/resource_ids.h"
#include "platform/cabinet_write.h"
#include "platform/file_tree.h"
#include "platform/program_arguments.h"
#include "platform/resource_table.h"
#include "player/demo_script.h"

// Room for every pattern of the largest demo the directory list holds, so nothing is cut.
#define PATTERN_ROOM (DEMO_NAME_SIZE + 24)
#define FILE_LIST_SIZE ((PACKAGER_DIRECTORY_MAX * 12 + 8) * PATTERN_ROOM + 512)
#define FULL_PATH_SIZE 4096

static const char* const SCENE_PATTERNS[12] = {"*.x",   "*.lws.ini.bin", "*.volq", "*.jpg",
                                               "*.png", "*.jpeg",        "*.bmp",  "*.gif",
                                               "*.hlsl", "*.vsh",        "*.psh",  "*.raw"};
static const char* const SHADER_PATTERNS[3] = {"*.dbs", "*.fx", "*.hlsl"};
static const char* const MUSIC_PATTERNS[3] = {"*.mp3", "*.mpg", "*.mpeg"};

// Appends `d`, a separator when `d` lacks one, the pattern and a blank; quoted when `d` holds
// a blank. Demo descriptions name directories without a trailing separator ("scenes"), and
// "scenes*.x" would match nothing inside the directory.
static void appendPattern(char* list, size_t listSize, const char* d, const char* pattern, const char* end) {
  size_t used = strnlen(list, listSize);
  if (used >= listSize) return;
  size_t length = strlen(d);
  const char* separator = length && d[length - 1] != '\\' && d[length - 1] != '/' ? "\\" : "";
  const char* quote = strchr(d, ' ') || strchr(pattern, ' ') ? "\"" : "";
  snprintf(list + used, listSize - used, "%s%s%s%s%s%s", quote, d, separator, pattern, quote, end);
}

void appendSceneFilePatterns(char* list, size_t listSize, const char* d) {
  for (const char* pattern : SCENE_PATTERNS) appendPattern(list, listSize, d, pattern, " ");
}

// Gathers the non-empty scene directories of parts and extras in order; -1 at the 256th.
static int collectDirectories(const DemoScript* script, const char** list, int* count) {
  *count = 0;
  for (int p = 0; p < script->partCount; p++) {
    const DemoPart* part = &script->parts[p];
    const char* names[1 + MAX_PART_EXTRAS];
    int n = 0;
    if (part->directory[0]) names[n++] = part->directory;
    for (int e = 0; e < part->extraCount && e < MAX_PART_EXTRAS; e++)
      if (part->extras[e].directory[0]) names[n++] = part->extras[e].directory;
    for (int i = 0; i < n; i++) {
      list[(*count)++] = names[i];
      if (*count == PACKAGER_DIRECTORY_MAX) return -1;
    }
  }
  return 0;
}

// Empties every entry that repeats an earlier one, compared without regard to case.
static void removeRepeats(const char** list, int count) {
  for (int i = 1; i < count; i++)
    for (int j = 0; j < i; j++)
      if (list[j][0] && strcasecmp(list[i], list[j]) == 0) {
        list[i] = "";
        break;
      }
}

static const char* cabinetFileName(int id) {
  if (id == RES_DEMO_DATA) return "tmp_demo_data.cab";
  if (id == RES_DEMO_MUSIC) return "tmp_demo_music.cab";
  return "tmp_demo_loading.cab";
}

static const char* ownProgramFile() {
  buildArgv();
  return programArgc > 0 && programArgv[0] ? programArgv[0] : "";
}

static void pause200ms() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

int readWholeFile(const char* path, void* buffer, long count) {
  FILE* file = fopen(path, "rb");
  if (!file) return -1;
  size_t n = count > 0 ? fread(buffer, 1, (size_t)count, file) : 0;
  fclose(file);
  return count >= 0 && n == (size_t)count ? 0 : -1;
}

int addCabResource(const char* exePath, const char* cabPath, uint16_t id) {
  long size = -1;
  if (FILE* file = fopen(cabPath, "rb")) {
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    fclose(file);
  }
  if (size <= 0) {
    messageBoxf("Failed to get size of cab %s", cabPath);
    return -1;
  }
  void* buffer = malloc((size_t)size);
  if (!buffer) {
    messageBoxf("Alloc failure %d bytes", (int)size);
    return -1;
  }
  if (readWholeFile(cabPath, buffer, size) != 0) {
    messageBoxf("Failed to read cab %s", cabPath);
    free(buffer);
    return -1;
  }
  static ResourceUpdate update;
  int result = -1;
  if (beginResourceUpdate(&update, exePath) != 0) {
    messageBoxf("Failed to BeginUpdate %s", exePath);
  } else if (setResource(&update, CAB_RESOURCE_TYPE, id, 0, buffer, (uint64_t)size) != 0) {
    messageBoxf("Failed to UpdateResource %s", exePath);
  } else if (endResourceUpdate(&update) != 0) {
    messageBoxf("Failed to EndUpdate %s lastError=%d", exePath, update.lastError);
  } else {
    result = 0;
  }
  free(buffer);
  return result;
}

int packCabIntoExe(const char* exePath, int id, const char* dataDirectory, const char* list) {
  char programDirectory[FULL_PATH_SIZE], maker[FULL_PATH_SIZE] = "gcab";
  snprintf(programDirectory, sizeof programDirectory, "%s", dirPart(ownProgramFile()));
  findCabinetMaker(programDirectory, maker, sizeof maker);

  char exeFull[FULL_PATH_SIZE], cabFull[FULL_PATH_SIZE], workDirectory[FULL_PATH_SIZE];
  if (absolutePath(exePath, exeFull, sizeof exeFull) != 0) return -1;
  if (absolutePath(cabinetFileName(id), cabFull, sizeof cabFull) != 0) return -1;
  snprintf(workDirectory, sizeof workDirectory, "%s", dirPart(dataDirectory));

  char outputName[32];
  snprintf(outputName, sizeof outputName, "out-%d.txt", id);
  char command[PACKAGER_COMMAND_SIZE];
  if (makeCabinet(maker, cabFull, workDirectory, list, outputName, command, sizeof command) != 0) {
    messageBoxf("Failed to execute: %s", command);
    return -1;
  }
  return addCabResource(exeFull, cabFull, (uint16_t)id) == 0 ? 0 : -1;
}

// Builds and stores the three cabinets; the record and the copy exist already.
static int packThreeCabinets(const DemoScript* script, const char** directories, int count,
                             const char* description, const char* output, char* list) {
  char base[PATH_PART_BUFFER];
  snprintf(base, sizeof base, "%s", dirPart(description));

  list[0] = '\0';
  for (int i = 0; i < count; i++)
    if (directories[i][0]) appendSceneFilePatterns(list, FILE_LIST_SIZE, directories[i]);
  if (script->shadersdirectory[0])
    for (const char* pattern : SHADER_PATTERNS) appendPattern(list, FILE_LIST_SIZE, script->shadersdirectory, pattern, " ");
  appendPattern(list, FILE_LIST_SIZE, "", fileNamePart(description), "");
  if (packCabIntoExe(output, RES_DEMO_DATA, base, list) != 0) {
    messageBoxf("Failed to add data to cab base_dir='%s' dirlist='%s'\n", base, list);
    return -1;
  }
  pause200ms();

  list[0] = '\0';
  for (const char* pattern : MUSIC_PATTERNS) appendPattern(list, FILE_LIST_SIZE, script->musicdirectory, pattern, " ");
  if (packCabIntoExe(output, RES_DEMO_MUSIC, base, list) != 0) {
    messageBoxf("Failed to add music to cab base_dir='%s' dirlist='%s'\n", base, list);
    return -1;
  }
  pause200ms();

  list[0] = '\0';
  appendPattern(list, FILE_LIST_SIZE, "", "loading.png", " ");
  if (packCabIntoExe(output, RES_DEMO_LOADING, base, list) != 0) {
    messageBoxf("Failed to add loading to cab base_dir='%s' dirlist='%s'\n", base, list);
    return -1;
  }
  pause200ms();
  return 0;
}

int packageDemoExe(const char* demoScriptPath, const char* outputExePath) {
  if (!demoScriptPath || !outputExePath) return -1;
  DemoScript* script = static_cast<DemoScript*>(calloc(1, sizeof(DemoScript)));
  char* list = static_cast<char*>(malloc(FILE_LIST_SIZE));
  int result = -1;
  const char* directories[PACKAGER_DIRECTORY_MAX];
  int count = 0;
  char outputFull[FULL_PATH_SIZE];
  snprintf(outputFull, sizeof outputFull, "%s", outputExePath);
  if (!script || !list) {
    // no memory: nothing to say
  } else if (loadDemoScript(script, demoScriptPath) != 0) {
    messageBoxf("Failed to load ini file %s\n", demoScriptPath);
  } else if (collectDirectories(script, directories, &count) != 0) {
    messageBoxf("Reached max directories\n");
  } else {
    removeRepeats(directories, count);
    const char* program = ownProgramFile();
    if (absolutePath(outputExePath, outputFull, sizeof outputFull) != 0 ||
        copyFileReplacing(program, outputFull) != 0) {
      messageBoxf("Failed to copy %s to %s\n", program, outputFull);
    } else {
      result = packThreeCabinets(script, directories, count, demoScriptPath, outputExePath, list);
    }
  }
  free(list);
  free(script);
  return result;
}
