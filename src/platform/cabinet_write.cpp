// cabinet_write: pattern expansion and one gcab run per cabinet, without a shell in between.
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
  if (programDirectory && *programDirectory && isExecutableFile(joinPath(programDirectory, MAKER_NAME)))
    found = joinPath(programDirectory, MAKER_NAME);
  const char* path = getenv("PATH");
  for (const char* p = path; found.empty() && p && *p;) {
    const char* colon = strchr(p, ':');
    std::string dir(p, colon ? (size_t)(colon - p) : strlen(p));
    std::string candidate = joinPath(dir.empty() ? "." : dir, MAKER_NAME);
    if (isExecutableFile(candidate)) found = candidate;
    p = colon ? colon + 1 : nullptr;
  }
  if (found.empty() || found.size() >= outSize) return -1;
  memcpy(out, found.c_str(), found.size() + 1);
  return 0;
}

// Splits at blanks; double quotes group blanks into one pattern and are dropped.
static std::vector<std::string> splitPatterns(const char* patterns) {
  std::vector<std::string> out;
  std::string current;
  int quoted = 0, started = 0;
  for (const char* p = patterns; ; p++) {
    if (*p == '\0' || (*p == ' ' && !quoted)) {
      if (started) out.push_back(current);
      current.clear();
      started = 0;
      if (*p == '\0') break;
    } else if (*p == '"') {
      quoted = !quoted;
      started = 1;
    } else {
      current += *p == '\\' ? '/' : *p;
      started = 1;
    }
  }
  return out;
}

// The directory part without doubled or trailing separators.
static std::string tidyDirectory(const std::string& directory) {
  std::string out;
  for (char c : directory)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Names of the regular files of one pattern, as the cabinet should hold them.
static void expandOne(const std::string& work, const std::string& pattern, std::vector<std::string>* names) {
  size_t slash = pattern.rfind('/');
  std::string dirText = slash == std::string::npos ? "" : tidyDirectory(pattern.substr(0, slash + (slash == 0)));
  std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (namePattern.empty()) return;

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

  DIR* dir = opendir(listed.c_str());
  if (!dir) return;
  std::vector<std::string> found;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (fnmatch(namePattern.c_str(), entry->d_name, FNM_CASEFOLD | FNM_NOESCAPE) != 0) continue;
    struct stat info;
    if (stat(joinPath(listed, entry->d_name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    found.push_back(joinPath(named, entry->d_name));
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  names->insert(names->end(), found.begin(), found.end());
}

void expandCabinetPatterns(const char* workDirectory, const char* patterns, std::vector<std::string>* names) {
  std::set<std::string> seen(names->begin(), names->end());
  for (const std::string& pattern : splitPatterns(patterns)) {
    std::vector<std::string> found;
    expandOne(workDirectory ? workDirectory : "", pattern, &found);
    for (std::string& name : found)
      if (seen.insert(name).second) names->push_back(name);
  }
}

int makeCabinet(const char* maker, const char* cabinetPath, const char* workDirectory, const char* patterns,
                const char* outputName, char* commandText, size_t commandSize) {
  std::vector<std::string> names;
  expandCabinetPatterns(workDirectory, patterns, &names);
  std::vector<std::string> args = {maker, "-c", "-z", cabinetPath, "--"};
  args.insert(args.end(), names.begin(), names.end());

  std::string text = std::string(maker) + " -c -z " + cabinetPath;
  for (const std::string& name : names) text += " " + name;
  text += std::string(" >") + outputName;
  if (commandSize) snprintf(commandText, commandSize, "%s", text.c_str());

  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (workDirectory && *workDirectory) posix_spawn_file_actions_addchdir_np(&actions, workDirectory);
  posix_spawn_file_actions_addopen(&actions, 1, outputName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid;
  extern char** environ;
  int spawned = posix_spawn(&pid, maker, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return 127;
  int status;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
