// Arbitrary bytes as an ini file, read by the ini reader from memory and by the ini library
// (linked into this target only) from a file: whenever the library returns a dictionary, the
// reader holds the same entries in the same order, with the same values.
#include <fcntl.h>
#include <iniparser/iniparser.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ini_file.h"

namespace {

int quiet(const char*, ...) { return 0; }

// Reads the input with the reader's line reports going nowhere (the fuzzer reports on stderr).
IniFile* parseQuietly(const std::string& name, const uint8_t* data, size_t size) {
  static const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  static const int standardError = dup(2);
  fflush(stderr);
  dup2(devNull, 2);
  IniFile* ini = iniParse(name.c_str(), reinterpret_cast<const char*>(data), size, INI_DEFAULT_MAX_BYTES);
  fflush(stderr);
  dup2(standardError, 2);
  return ini;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/volq_fuzz_ini_" + std::to_string(getpid()) + ".ini";
  }();
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  IniFile* ini = parseQuietly(path, data, size);
  if (!ini) abort();  // a fuzz input is far below the limit
  iniparser_set_error_callback(quiet);
  dictionary* d = iniparser_load(path.c_str());
  if (d) {
    size_t n = 0;
    for (ssize_t i = 0; i < d->size; i++) {
      if (!d->key[i]) continue;
      if (n >= iniEntryCount(ini) || strcmp(d->key[i], iniEntryKey(ini, n)) != 0) abort();
      const char* value = iniEntryValue(ini, n);
      if ((d->val[i] == nullptr) != (value == nullptr)) abort();
      if (value && strcmp(d->val[i], value) != 0) abort();
      n++;
    }
    if (n != iniEntryCount(ini)) abort();
    iniparser_freedict(d);
  }
  iniFree(ini);
  unlink(path.c_str());
  return 0;
}
