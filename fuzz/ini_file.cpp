// Arbitrary bytes as an ini file, read by the ini reader from memory and by the ini library
// (linked into this target only) from a file: whenever the library returns a dictionary, the
// reader holds the same entries in the same order, with the same values.
#include <iniparser/iniparser.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ini_file.h"
#include "quiet_stderr.h"
#include "scratch_path.h"

namespace {

int ignore(const char*, ...) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = scratchPath(".ini");
  writeScratchFile(path, data, size);

  IniFile* ini;
  {
    QuietStderr quiet;
    ini = iniParse(path.c_str(), reinterpret_cast<const char*>(data), size, INI_DEFAULT_MAX_BYTES);
  }
  if (!ini) abort();  // a fuzz input is far below the limit
  iniparser_set_error_callback(ignore);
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
