// packager: the "-demoexe" tool.
#include "packaging/packager.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

#include "common/messages.h"
#include "common/paths.h"
#include "packaging/resource_ids.h"
#include "packaging/scene_files.h"
#include "platform/cabinet_read.h"
#include "platform/cabinet_write.h"
#include "platform/file_lookup.h"
#include "platform/file_tree.h"
#include "platform/program_arguments.h"
#include "platform/resource_table.h"
#include "player/demo_script.h"
#include "scene/baked_binary.h"

#define FULL_PATH_SIZE 4096
#define CABINET_COUNT 3

static const char* const SCENE_PATTERNS[12] = {"*.x",   "*.lws.ini.bin", "*.volq", "*.jpg",
                                               "*.png", "*.jpeg",        "*.bmp",  "*.gif",
                                               "*.hlsl", "*.vsh",        "*.psh",  "*.raw"};
static const char* const SHADER_PATTERNS[3] = {"*.dbs", "*.fx", "*.hlsl"};
static const char* const MUSIC_PATTERNS[3] = {"*.mp3", "*.mpg", "*.mpeg"};
static const char* const LOADING_PICTURE = "loading.png";
static const int CABINET_IDS[CABINET_COUNT] = {RES_DEMO_DATA, RES_DEMO_MUSIC, RES_DEMO_LOADING};
static const char* const CABINET_LABELS[CABINET_COUNT] = {"data", "music", "loading"};

// One cabinet's file list: the sources gcab's files come from and, for messages, their text.
struct FileList {
  std::vector<CabinetSource> sources;
  std::string text;
};

// `d`, a separator when `d` lacks one, the name and `end`; quoted when it holds a blank.
// Demo descriptions name directories without a trailing separator ("scenes").
static std::string entryText(const char* d, const char* name, const char* end) {
  size_t length = strlen(d);
  const char* separator = length && d[length - 1] != '\\' && d[length - 1] != '/' ? "\\" : "";
  const char* quote = strchr(d, ' ') || strchr(name, ' ') ? "\"" : "";
  return std::string(quote) + d + separator + name + quote + end;
}

static void addEntry(FileList* list, const char* d, const char* name, int isPattern, const char* end) {
  list->sources.push_back(CabinetSource{d, name, isPattern});
  list->text += entryText(d, name, end);
}

static void addPatterns(FileList* list, const char* d, const char* const* patterns, int count) {
  for (int i = 0; i < count; i++) addEntry(list, d, patterns[i], 1, " ");
}

void appendSceneFilePatterns(char* list, size_t listSize, const char* d) {
  FileList entries;
  addPatterns(&entries, d, SCENE_PATTERNS, 12);
  size_t used = strnlen(list, listSize);
  if (used < listSize) snprintf(list + used, listSize - used, "%s", entries.text.c_str());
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

// gcab's output for the cabinet of resource `id`, kept beside the demo.
static std::string gcabLogName(int id) { return "out-" + std::to_string(id) + ".txt"; }

static const char* ownProgramFile() {
  buildArgv();
  return programArgc > 0 && programArgv[0] ? programArgv[0] : "";
}

// The Windows packager waited 200 ms after each resource it wrote into the copy, whose file the
// next step opened again. Nothing here opens it twice, but the pause stays after each cabinet:
// a packaging run keeps the pace it had there.
static void pause200ms() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

// A cabinet's bytes, malloc'd; freed by whoever asked for them.
struct CabinetBytes {
  void* data;
  size_t size;
};

// The bytes of the cabinet file at `cabPath` into `bytes` (malloc'd); -1 after a message. One
// open for the size and the bytes, so that the two cannot belong to different files.
static int readCabinet(const char* cabPath, CabinetBytes* bytes) {
  FILE* file = fopen(cabPath, "rb");
  long size = -1;
  if (file && fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  if (size <= 0 || fseek(file, 0, SEEK_SET) != 0) {
    int error = file ? (size == 0 ? 0 : errno) : errno;
    if (file) fclose(file);
    messageBoxWithReason(error, "Failed to get size of cab %s", cabPath);
    return -1;
  }
  bytes->data = malloc((size_t)size);
  bytes->size = (size_t)size;
  if (!bytes->data) {
    fclose(file);
    messageBoxf("Alloc failure %d bytes", (int)size);
    return -1;
  }
  size_t n = fread(bytes->data, 1, bytes->size, file);
  int error = ferror(file) ? errno : 0;
  fclose(file);
  if (n != bytes->size) {
    messageBoxWithReason(error, "Failed to read cab %s", cabPath);
    return -1;
  }
  return 0;
}

// The directory part of `dataDirectory`, "." for none: what names are relative to.
static std::string workDirectoryOf(const char* dataDirectory) {
  const char* d = dirPart(dataDirectory);
  return d[0] ? d : ".";
}

// Makes the cabinet of `names` (relative to `dataDirectory`) for resource "CAB" `id` with the
// gcab at `maker`, where the tool runs, and reads its bytes into `bytes`; 0 or -1 after a message.
static int makePackageCabinet(int id, const char* dataDirectory, const std::vector<std::string>& names, const char* maker,
                       CabinetBytes* bytes) {
  char cabFull[FULL_PATH_SIZE];
  if (absolutePath(cabinetFileName(id), cabFull, sizeof cabFull) != 0) return -1;
  std::string work = workDirectoryOf(dataDirectory);

  std::string output;
  char command[PACKAGER_COMMAND_SIZE];
  int status = makeCabinet(maker, cabFull, work.c_str(), names, &output, command, sizeof command);
  // gcab's output stays beside the demo as well; a folder that cannot take it changes nothing.
  std::string log = work + "/" + gcabLogName(id);
  replaceFileWith(log.c_str(), output.data(), output.size());
  if (status != 0) {
    messageBoxf("gcab failed (status %d) on the %s cabinet:\n%s", status, cabinetFileName(id), output.c_str());
    messageBoxf("Failed to execute: %s", command);
    return -1;
  }
  return readCabinet(cabFull, bytes);
}

enum DirectoryProblem { DIRECTORY_FITS, DIRECTORY_OUTSIDE, DIRECTORY_MISSING };

// What keeps the packaged copy from finding directory `d` as the demo finds it in `work`: the
// copy unpacks only what lies in the demo's directory.
static int directoryProblem(const char* work, const char* d) {
  if (d[0] == '/' || d[0] == '\\') return DIRECTORY_OUTSIDE;
  int first = 1;
  std::string part;
  for (const char* p = d;; p++) {
    if (*p && *p != '/' && *p != '\\') {
      part += *p;
      continue;
    }
    if (part == "..") return DIRECTORY_OUTSIDE;
    if (first && part.size() == 2 && part[1] == ':') return DIRECTORY_OUTSIDE;  // a Windows drive
    if (!part.empty() && part != ".") first = 0;
    part.clear();
    if (!*p) break;
  }
  char resolved[FULL_PATH_SIZE];
  std::string joined = std::string(work) + "/" + d;
  if (!resolveDataPath(joined.c_str(), resolved, sizeof resolved) || !isDirectory(resolved)) return DIRECTORY_MISSING;
  return isInsideDirectory(resolved, work) ? DIRECTORY_FITS : DIRECTORY_OUTSIDE;  // a link leading out
}

// -1 after a message naming the directory when the packaged copy could not find it.
static int refuseDirectory(const char* kind, const char* d, const char* work, const char* workFull) {
  switch (directoryProblem(work, d)) {
    case DIRECTORY_FITS:
      return 0;
    case DIRECTORY_OUTSIDE:
      messageBoxf("The %s directory '%s' lies outside the demo's directory %s; a packaged demo carries only "
                  "what is inside it. Nothing was written.\n", kind, d, workFull);
      break;
    default:
      messageBoxf("The %s directory '%s' does not exist in the demo's directory %s. Nothing was written.\n", kind,
                  d, workFull);
      break;
  }
  return -1;
}

// Everything the three cabinets are made of, found and checked before anything is written.
struct Package {
  char base[PATH_PART_BUFFER];      // the description's directory as dirPart gives it
  char work[PATH_PART_BUFFER];      // the same, "." for none
  char workFull[FULL_PATH_SIZE];    // its full path with a trailing `/`, the start of every file's
  char maker[FULL_PATH_SIZE];       // gcab, a full path
  char outputFull[FULL_PATH_SIZE];  // the output executable, a full path
  FileList lists[CABINET_COUNT];    // data, music, loading picture
  std::vector<std::string> names[CABINET_COUNT];
};

// The three file lists from the description: scene directories, shaders and the description;
// the music patterns; the loading picture. -1 after a message for a directory the copy would miss.
static int buildFileLists(Package* package, const DemoScript* script, const char** directories, int count,
                          const char* description) {
  for (int i = 0; i < count; i++) {
    if (!directories[i][0]) continue;
    if (refuseDirectory("scene", directories[i], package->work, package->workFull) != 0) return -1;
    addPatterns(&package->lists[0], directories[i], SCENE_PATTERNS, 12);
  }
  if (script->shadersdirectory[0]) {
    if (refuseDirectory("shader", script->shadersdirectory, package->work, package->workFull) != 0) return -1;
    addPatterns(&package->lists[0], script->shadersdirectory, SHADER_PATTERNS, 3);
  }
  addEntry(&package->lists[0], "", fileNamePart(description), 0, "");
  if (script->musicdirectory[0] &&
      refuseDirectory("music", script->musicdirectory, package->work, package->workFull) != 0)
    return -1;
  addPatterns(&package->lists[1], script->musicdirectory, MUSIC_PATTERNS, 3);
  addEntry(&package->lists[2], "", LOADING_PICTURE, 0, " ");
  return 0;
}

// Expands the lists; -1 after a message when a file found is a link that leads out of the
// demo or has a name the packaged copy could not unpack.
static int findFiles(Package* package) {
  for (int c = 0; c < CABINET_COUNT; c++) {
    expandCabinetSources(package->work, package->lists[c].sources, &package->names[c]);
    for (const std::string& name : package->names[c]) {
      std::string path = package->workFull + name;
      if (!isSafeCabinetName(name.c_str())) {
        messageBoxf("The file %s has a name too long or too deep for a packaged demo to unpack. Nothing was "
                    "written.\n", path.c_str());
        return -1;
      }
      if (isInsideDirectory(path.c_str(), package->workFull)) continue;
      messageBoxf("The file %s is a link to a place outside the demo's directory %s; a packaged demo carries "
                  "only what is inside it. Nothing was written.\n", name.c_str(), package->workFull);
      return -1;
    }
  }
  return 0;
}

// 1 when `name` ends in `suffix`, compared as the patterns compare, without regard to case.
static int endsWithFolded(const std::string& name, const char* suffix) {
  size_t length = strlen(suffix);
  return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

// -1 after a message when a scene cache the data would carry cannot be read whole: packed, it
// would only fail in the packaged copy.
static int refuseBrokenCaches(const Package* package) {
  for (const std::string& name : package->names[0]) {
    if (!endsWithFolded(name, ".lws.ini.bin")) continue;
    std::string path = package->workFull + name;
    BakedScene* scene = readBakedSceneBinary(path.c_str());
    if (scene) {
      freeBakedScene(scene);
      continue;
    }
    messageBoxf("The scene cache %s cannot be read (cut short, damaged or unreadable); write it again with "
                "-binary. Nothing was written.\n", path.c_str());
    return -1;
  }
  return 0;
}

// The real paths of the files cabinet `c` carries.
static std::set<std::string> carriedFiles(const Package* package, int c) {
  std::set<std::string> carried;
  char real[FULL_PATH_SIZE];
  for (const std::string& name : package->names[c])
    if (realPath((package->workFull + name).c_str(), real, sizeof real) == 0) carried.insert(real);
  return carried;
}

enum CarriedState { FILE_CARRIED, FILE_LEFT_OUT, FILE_MISSING };

// Whether the file the demo opens as `wanted` (a full path as a description or scene writes it)
// is one that `carried` holds.
static int carriedState(const std::set<std::string>& carried, const std::string& wanted) {
  char resolved[FULL_PATH_SIZE], real[FULL_PATH_SIZE];
  if (!resolveDataPath(wanted.c_str(), resolved, sizeof resolved) || !isRegularFile(resolved)) return FILE_MISSING;
  return realPath(resolved, real, sizeof real) == 0 && carried.count(real) ? FILE_CARRIED : FILE_LEFT_OUT;
}

// The full path of `name` in `directory`, both relative to the demo's directory.
static std::string demoFilePath(const Package* package, const char* directory, const char* name) {
  return package->workFull + (directory[0] ? std::string(directory) + "/" : "") + name;
}

// Warns of every file a packed scene names that the package will not carry: a file outside the
// directories the description names, of a kind the patterns leave out, or missing altogether.
// The packaged copy would load the scene without it, so the package is still made.
static void warnOfFilesLeftOut(const Package* package) {
  std::set<std::string> carried = carriedFiles(package, 0);
  for (const std::string& scene : package->names[0]) {
    if (!endsWithFolded(scene, ".volq") && !endsWithFolded(scene, ".lws.ini.bin")) continue;
    std::vector<SceneFile> files;
    if (listSceneFiles((package->workFull + scene).c_str(), &files) != 0) continue;  // fails loose or packed
    std::string directory = package->workFull + scene.substr(0, scene.rfind('/') + 1);
    for (const SceneFile& file : files) {
      int state = carriedState(carried, directory + file.name);
      if (state == FILE_CARRIED || (state == FILE_MISSING && file.optional)) continue;
      messageBoxf("Warning: the scene %s names the %s '%s', which %s; the packaged demo goes without it.\n",
                  scene.c_str(), file.kind, file.name.c_str(),
                  state == FILE_LEFT_OUT ? "the package will not carry (it lies outside the directories the demo description names, "
                          "or is of a kind that is not packed)"
                        : "is not in the demo's directory either");
    }
  }
}

// -1 after a message when the scene `name` in `directory`, which `who` names, is one the
// packaged copy would not find: a baked text scene (carried only as its cache), a file the
// patterns leave out, or none at all.
static int refuseSceneLeftOut(const Package* package, const std::set<std::string>& carried, const std::string& who,
                              const char* directory, const char* name) {
  if (!name[0]) return 0;
  int state = carriedState(carried, demoFilePath(package, directory, name));
  if (state == FILE_CARRIED) return 0;
  std::string scene = entryText(directory, name, "");
  if (endsWithFolded(name, ".lws.ini")) {
    std::string text = demoFilePath(package, directory, name);
    for (char& c : text) c = c == '\\' ? '/' : c;
    messageBoxf("%s names the scene %s, a baked text scene; a package carries baked scenes only as their "
                "cache, so the packaged demo could not start. Name '%s.bin' there instead and write it with "
                "volq -binary '%s'. Nothing was written.\n",
                who.c_str(), scene.c_str(), name, text.c_str());
  } else if (state == FILE_MISSING) {
    messageBoxf("%s names the scene %s, which is not in the demo's directory %s. Nothing was written.\n",
                who.c_str(), scene.c_str(), package->workFull);
  } else {
    messageBoxf("%s names the scene %s, which the package will not carry (it lies outside the directories the "
                "demo description names, or is of a kind that is not packed), so the packaged demo could not "
                "start. Nothing was written.\n",
                who.c_str(), scene.c_str());
  }
  return -1;
}

// -1 after a message when a part's or an extra's scene is one the packaged copy would not find.
static int refuseScenesLeftOut(const Package* package, const DemoScript* script) {
  std::set<std::string> carried = carriedFiles(package, 0);
  for (int p = 0; p < script->partCount; p++) {
    const DemoPart* part = &script->parts[p];
    std::string who = std::string("The part [") + part->name + "]";
    if (refuseSceneLeftOut(package, carried, who, part->directory, part->filename) != 0) return -1;
    for (int e = 0; e < part->extraCount && e < MAX_PART_EXTRAS; e++) {
      const DemoExtra* extra = &part->extras[e];
      who = "The extra " + std::to_string(extra->number) + " of the part [" + part->name + "]";
      if (refuseSceneLeftOut(package, carried, who, extra->directory, extra->filename) != 0) return -1;
    }
  }
  return 0;
}

// Warns of every part's music the package will not carry: the packaged copy plays that part in
// silence, so the package is still made.
static void warnOfMusicLeftOut(const Package* package, const DemoScript* script) {
  std::set<std::string> carried = carriedFiles(package, 1);
  for (int p = 0; p < script->partCount; p++) {
    const DemoPart* part = &script->parts[p];
    if (!part->music[0]) continue;
    int state = carriedState(carried, demoFilePath(package, script->musicdirectory, part->music));
    if (state == FILE_CARRIED) continue;
    std::string music = entryText(script->musicdirectory, part->music, "");
    messageBoxf("Warning: the part [%s] names the music %s, which %s; a package carries music only as .mp3, .mpg "
                "or .mpeg files in the music directory. The packaged demo plays without it.\n",
                part->name, music.c_str(),
                state == FILE_MISSING ? "is not in the demo's directory" : "the package will not carry");
  }
}

// -1 after a message when there is no gcab to run; never one from the demo's folder or the
// current directory, which may be a folder from elsewhere.
static int findMaker(Package* package) {
  std::string program = ownProgramFile();
  size_t slash = program.rfind('/');
  std::string programDirectory = slash == std::string::npos ? "" : program.substr(0, slash + 1);
  if (findCabinetMaker(programDirectory.c_str(), package->maker, sizeof package->maker) == 0) return 0;
  const char* path = getenv("PATH");
  messageBoxf("gcab, the cabinet maker, is missing: it was looked for beside the program in %s and in the "
              "directories of PATH (%s). Install gcab (Debian package gcab). Nothing was written.\n",
              programDirectory.c_str(), path ? path : "unset");
  return -1;
}

// -1 after a message when writing the output would replace a file the demo packs or a file
// the packager writes on the way; the program itself is refused by the copy.
static int refuseOutputOverInputs(const Package* package) {
  const char* output = package->outputFull;
  for (int c = 0; c < CABINET_COUNT; c++)
    for (const std::string& name : package->names[c]) {
      std::string path = package->workFull + name;
      if (!wouldReplaceFile(output, path.c_str())) continue;
      messageBoxf("The output %s would replace %s, a file of the demo; choose another output. Nothing was "
                  "written.\n", output, path.c_str());
      return -1;
    }
  for (int c = 0; c < CABINET_COUNT; c++) {
    std::string log = package->workFull + gcabLogName(CABINET_IDS[c]);
    for (const std::string& made : {std::string(cabinetFileName(CABINET_IDS[c])), log}) {
      if (!wouldReplaceFile(output, made.c_str())) continue;
      messageBoxf("The output %s is the name of %s, which the packager writes; choose another output. Nothing "
                  "was written.\n", output, made.c_str());
      return -1;
    }
  }
  return 0;
}

// Says why a cabinet has nothing to hold, in the words of the demo's own files.
static void explainEmptyCabinet(const Package* package, int c, const DemoScript* script) {
  if (c == 1 && script->musicdirectory[0]) {
    messageBoxf("No music to pack: the music directory '%s' in %s holds no file ending in .mp3, .mpg or .mpeg.\n",
                script->musicdirectory, package->workFull);
  } else if (c == 1) {
    messageBoxf("No music to pack: the music directory is empty, which means the demo's directory %s, and it "
                "holds no file ending in .mp3, .mpg or .mpeg.\n", package->workFull);
  } else if (c == 2) {
    messageBoxf("No loading picture to pack: %s is not in the demo's directory %s.\n", LOADING_PICTURE,
                package->workFull);
  }
}

// Says what was written: the output and the files each of its three resources carries.
static void reportPackage(const Package* package) {
  static const char* const kinds[CABINET_COUNT] = {"data", "music", "loading picture"};
  debugPrintf("Wrote %s: the program with its three demo resources", package->outputFull);
  for (int c = 0; c < CABINET_COUNT; c++) {
    size_t count = package->names[c].size();
    debugPrintf("  %d %s: %zu file%s", CABINET_IDS[c], kinds[c], count, count == 1 ? "" : "s");
    for (const std::string& name : package->names[c]) debugPrintf("    %s", name.c_str());
  }
}

// Writes the output whole: the program (without resources of its own that the three
// replace) and the three cabinets; an older file at that name stays until then. -1 after a
// message. Each failure's first message is the Windows packager's, named after the step that
// failed there (copying the program, UpdateResourceA, EndUpdateResourceA) though no Windows
// call is made; where that says too little, a second message says what happened here.
static int writeOutput(const Package* package, const CabinetBytes* cabinets) {
  const char* program = ownProgramFile();
  static ResourceUpdate update;
  if (beginResourceUpdate(&update, program) != 0) {
    messageBoxf("Failed to copy %s to %s\n", program, package->outputFull);
    return -1;
  }
  for (int c = 0; c < CABINET_COUNT; c++) {
    if (setResource(&update, CAB_RESOURCE_TYPE, (uint32_t)CABINET_IDS[c], 0, cabinets[c].data, cabinets[c].size) != 0) {
      messageBoxf("Failed to UpdateResource %s", package->outputFull);
      return -1;
    }
  }
  if (writeResourceUpdate(&update, package->outputFull) != 0) {
    messageBoxf("Failed to EndUpdate %s lastError=%d", package->outputFull, update.lastError);
    messageBoxf("The package %s could not be written (%s); a file that stood at that name is left as it was.\n",
                package->outputFull, strerror(update.lastError));
    return -1;
  }
  return 0;
}

// Makes the three cabinets, then writes the output; everything was checked before.
static int writePackage(const Package* package, const DemoScript* script) {
  CabinetBytes cabinets[CABINET_COUNT] = {};
  int result = 0;
  for (int c = 0; c < CABINET_COUNT && result == 0; c++) {
    if (package->names[c].empty()) explainEmptyCabinet(package, c, script);
    if (package->names[c].empty() ||
        makePackageCabinet(CABINET_IDS[c], package->base, package->names[c], package->maker, &cabinets[c]) != 0) {
      messageBoxf("Failed to add %s to cab base_dir='%s' dirlist='%s'\n", CABINET_LABELS[c], package->base,
                  package->lists[c].text.c_str());
      result = -1;
    } else {
      pause200ms();
    }
  }
  if (result == 0) result = writeOutput(package, cabinets);
  if (result == 0) reportPackage(package);
  for (CabinetBytes& cabinet : cabinets) free(cabinet.data);
  return result;
}

// 1 when the folder of `outputFull` (a full path) is there.
static int outputFolderExists(const char* outputFull) {
  const char* slash = strrchr(outputFull, '/');
  return slash && isDirectory(std::string(outputFull, (size_t)(slash - outputFull) + 1).c_str());
}

// Reads the description and finds and checks everything the package needs; -1 after a message.
static int preparePackage(Package* package, DemoScript* script, const char* description, const char* output) {
  if (dirPartLength(description) >= PATH_PART_BUFFER) {
    messageBoxf("The demo's directory is too long to package (%zu characters, at most %d): %s\n",
                dirPartLength(description), PATH_PART_BUFFER - 1, description);
    return -1;
  }
  if (loadDemoScript(script, description) != 0) {
    messageBoxf("Failed to load ini file %s\n", description);
    return -1;
  }
  const char* directories[PACKAGER_DIRECTORY_MAX];
  int count = 0;
  if (collectDirectories(script, directories, &count) != 0) {
    messageBoxf("Reached max directories\n");
    return -1;
  }
  removeRepeats(directories, count);
  snprintf(package->base, sizeof package->base, "%s", dirPart(description));
  snprintf(package->work, sizeof package->work, "%s", package->base[0] ? package->base : ".");
  char full[FULL_PATH_SIZE];
  if (realPath(package->work, full, sizeof full) != 0 && absolutePath(package->work, full, sizeof full) != 0)
    snprintf(full, sizeof full, "%s", package->work);
  int n = snprintf(package->workFull, sizeof package->workFull, "%s%s", full, strcmp(full, "/") == 0 ? "" : "/");
  if (n < 0 || (size_t)n >= sizeof package->workFull) {
    messageBoxf("The demo's directory %s is too long a path. Nothing was written.\n", full);
    return -1;
  }
  if (buildFileLists(package, script, directories, count, description) != 0 || findFiles(package) != 0 ||
      refuseScenesLeftOut(package, script) != 0 || refuseBrokenCaches(package) != 0 || findMaker(package) != 0)
    return -1;
  // Never onto the program itself, which the package is made of, nor into a folder that is not
  // there: found out before the cabinets are made.
  if (absolutePath(output, package->outputFull, sizeof package->outputFull) != 0 ||
      wouldReplaceFile(package->outputFull, ownProgramFile()) || !outputFolderExists(package->outputFull)) {
    int missing = package->outputFull[0] && !outputFolderExists(package->outputFull);
    messageBoxWithReason(missing ? ENOENT : 0, "Failed to copy %s to %s\n", ownProgramFile(), output);
    return -1;
  }
  return refuseOutputOverInputs(package);
}

int packageDemoExe(const char* demoScriptPath, const char* outputExePath) {
  if (!demoScriptPath || !outputExePath) return -1;
  DemoScript* script = static_cast<DemoScript*>(calloc(1, sizeof(DemoScript)));
  Package* package = new (std::nothrow) Package();
  int result = -1;
  if (script && package && preparePackage(package, script, demoScriptPath, outputExePath) == 0) {
    warnOfMusicLeftOut(package, script);
    warnOfFilesLeftOut(package);
    result = writePackage(package, script);
  }
  delete package;
  free(script);
  return result;
}
