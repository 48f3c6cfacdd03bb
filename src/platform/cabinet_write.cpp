// cabinet_write: source expansion and one gcab run per cabinet, without a shell in between.
#include "platform/cabinet_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/file_lookup.h"
#include "platform/file_tree.h"
#include "platform/temp_directory.h"

#define MAKER_NAME "gcab"

static int isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// `directory` joined with `name`, with one `/` between them when the directory is not empty.
static std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

int findCabinetMaker(const char* programDirectory, char* out, size_t outSize) {
  std::string found;
  if (programDirectory && programDirectory[0] == '/' && isExecutableFile(joinPath(programDirectory, MAKER_NAME)))
    found = joinPath(programDirectory, MAKER_NAME);
  const char* path = getenv("PATH");
  for (const char* p = path; found.empty() && p && *p;) {
    const char* colon = strchr(p, ':');
    std::string dir(p, colon ? (size_t)(colon - p) : strlen(p));
    if (!dir.empty() && dir[0] == '/' && isExecutableFile(joinPath(dir, MAKER_NAME))) found = joinPath(dir, MAKER_NAME);
    p = colon ? colon + 1 : nullptr;
  }
  if (found.empty() || found.size() >= outSize) return -1;
  memcpy(out, found.c_str(), found.size() + 1);
  return 0;
}

// `\` read as `/`, without "." parts and doubled or trailing separators: "./scenes/" is
// "scenes", as the cabinet must name it.
static std::string tidyDirectory(const std::string& directory) {
  std::string out, part;
  if (!directory.empty() && (directory[0] == '/' || directory[0] == '\\')) out = "/";
  for (size_t i = 0; i <= directory.size(); i++) {
    char c = i < directory.size() ? directory[i] : '/';
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (!part.empty() && part != ".") out += (out.empty() || out.back() == '/' ? "" : "/") + part;
    part.clear();
  }
  return out;
}

// Names of the regular files of one source, as the cabinet should hold them.
static void expandOne(const std::string& work, const CabinetSource& source, std::vector<std::string>* names) {
  if (source.name.empty()) return;
  std::string dirText = tidyDirectory(source.directory);
  int absolute = !dirText.empty() && dirText[0] == '/';
  std::string base = work.empty() ? "." : work;
  std::string wanted = absolute ? dirText : dirText.empty() ? base : joinPath(base, dirText);
  char resolved[4096];
  if (!resolveDataPath(wanted.c_str(), resolved, sizeof resolved)) return;
  std::string listed = resolved;
  // The directory as the cabinet names it: relative to the work directory, in its real case.
  std::string prefix = joinPath(base, "");
  std::string named = dirText;
  if (!absolute && !dirText.empty() && listed.compare(0, prefix.size(), prefix) == 0)
    named = listed.substr(prefix.size());

  std::vector<std::string> found;
  if (!source.isPattern) {
    // The file of exactly that name, else its twin in another case.
    char file[4096];
    if (resolveDataPath(joinPath(listed, source.name).c_str(), file, sizeof file) && isRegularFile(file)) {
      const char* slash = strrchr(file, '/');
      found.push_back(joinPath(named, slash ? slash + 1 : file));
    }
  } else if (DIR* dir = opendir(listed.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (fnmatch(source.name.c_str(), entry->d_name, FNM_CASEFOLD | FNM_NOESCAPE) != 0) continue;
      if (isRegularFile(joinPath(listed, entry->d_name).c_str())) found.push_back(joinPath(named, entry->d_name));
    }
    closedir(dir);
  }
  std::sort(found.begin(), found.end());
  names->insert(names->end(), found.begin(), found.end());
}

void expandCabinetSources(const char* workDirectory, const std::vector<CabinetSource>& sources,
                          std::vector<std::string>* names) {
  std::set<std::string> seen(names->begin(), names->end());
  for (const CabinetSource& source : sources) {
    std::vector<std::string> found;
    expandOne(workDirectory ? workDirectory : "", source, &found);
    for (std::string& name : found)
      if (seen.insert(name).second) names->push_back(name);
  }
}

// Reads everything from `fd` until its end into `output`.
static void readAll(int fd, std::string* output) {
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) output->append(chunk, (size_t)n);
    else if (n == 0 || errno != EINTR) break;
  }
}

// Runs gcab over `names` in `workDirectory` to write `cabinetPath`; its exit status.
static int runMaker(const char* maker, const char* cabinetPath, const char* workDirectory,
                    const std::vector<std::string>& names, std::string* output) {
  std::vector<std::string> args = {maker, "-c", "-z", cabinetPath, "--"};
  args.insert(args.end(), names.begin(), names.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return CABINET_NOT_STARTED;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (workDirectory && *workDirectory) posix_spawn_file_actions_addchdir_np(&actions, workDirectory);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  pid_t pid;
  extern char** environ;
  // posix_spawn, not posix_spawnp: `maker` is a full path and is never looked up again.
  int spawned = posix_spawn(&pid, maker, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (spawned == 0) readAll(pipeEnds[0], output);
  close(pipeEnds[0]);
  if (spawned != 0) {
    *output = std::string(maker) + ": " + strerror(spawned);
    return CABINET_NOT_STARTED;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return CABINET_NOT_STARTED;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

int makeCabinet(const char* maker, const char* cabinetPath, const char* workDirectory,
                const std::vector<std::string>& names, std::string* output, char* commandText,
                size_t commandSize) {
  std::string text = std::string(maker) + " -c -z " + cabinetPath;
  for (const std::string& name : names) text += " " + name;
  if (commandSize) snprintf(commandText, commandSize, "%s", text.c_str());
  output->clear();

  // gcab writes through a link at its cabinet's name: it writes into a new directory of our
  // own instead, and the finished cabinet replaces whatever stands at `cabinetPath`.
  const char* slash = strrchr(cabinetPath, '/');
  std::string parent = slash ? std::string(cabinetPath, (size_t)(slash - cabinetPath) + 1) : "./";
  char fresh[4096];
  if (makeNewDirectory(parent.c_str(), ".cabinet-", fresh, sizeof fresh) != 0) {
    *output = "no new directory can be made in " + parent + ": " + strerror(errno);
    return CABINET_NOT_WRITABLE;
  }
  std::string made = std::string(fresh) + "/new.cab";
  int status = runMaker(maker, made.c_str(), workDirectory, names, output);
  if (status == 0 && rename(made.c_str(), cabinetPath) != 0) {
    *output += std::string("the cabinet cannot be put at ") + cabinetPath + ": " + strerror(errno);
    status = CABINET_NOT_WRITABLE;
  }
  deleteDirectoryTree(fresh);
  return status;
}
