// demo_script: reading a ".demo.ini" into a DemoScript.
#include "player/demo_script.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/messages.h"
#include "platform/ini_file.h"

// Builds "section:name" keys; section names are unbounded in the file, so the key is too.
struct KeyMaker {
  const char* section;
  std::string key;
  // The pointer returned lives in `key` and is overwritten by the next call on the same KeyMaker,
  // so a caller needing two keys at once copies the first, as readExtras does.
  const char* operator()(const char* name) {
    key.assign(section).append(":").append(name);
    return key.c_str();
  }
  const char* numbered(const char* kind, int n, const char* name) {
    char tail[64];
    // With section "part1", numbered("extra", 3, "time") gives "part1:extra.3.time".
    snprintf(tail, sizeof tail, "%s.%d.%s", kind, n, name);
    return (*this)(tail);
  }
};

// Copies a text value, cutting it to the field with a message when it does not fit.
static void copyValue(char* field, const char* value, const char* key) {
  // DEMO_NAME_SIZE 128 holds 127 characters and the terminator: a 127-character value fits, a
  // 128-character one is cut to 127.
  if (strlen(value) >= DEMO_NAME_SIZE)
    messageBoxf("Value of %s is longer than %d characters and was cut\n", key, DEMO_NAME_SIZE - 1);
  snprintf(field, DEMO_NAME_SIZE, "%s", value);
}

// A section named like a key ("[part:time]") has no value: the key is absent.
static int has(const IniFile* ini, const char* key) { return iniGetString(ini, key, nullptr) != nullptr; }

static void getText(const IniFile* ini, const char* key, char* field) {
  // An absent key reads as "", leaving the field empty, which the player treats as no music,
  // directory or scene.
  copyValue(field, iniGetString(ini, key, ""), key);
}

static void readExtras(const IniFile* ini, KeyMaker& key, DemoPart* part) {
  // Numbers 0 to 19 are probed and gaps are allowed; at most 15 extras are kept, each remembering
  // its N in `number`. An extra needs both its directory and filename keys.
  for (int n = 0; n < 20 && part->extraCount < MAX_PART_EXTRAS; n++) {
    std::string dirKey = key.numbered("extra", n, "directory");
    std::string fileKey = key.numbered("extra", n, "filename");
    if (!has(ini, dirKey.c_str()) || !has(ini, fileKey.c_str())) continue;
    DemoExtra* extra = &part->extras[part->extraCount++];
    extra->number = n;
    getText(ini, dirKey.c_str(), extra->directory);
    getText(ini, fileKey.c_str(), extra->filename);
    extra->time = iniGetInt(ini, key.numbered("extra", n, "time"), 0);
    extra->length = iniGetInt(ini, key.numbered("extra", n, "length"), 0);
    extra->reuseobjects = iniGetInt(ini, key.numbered("extra", n, "reuseobjects"), 0);
    extra->flushobjects = iniGetInt(ini, key.numbered("extra", n, "flushobjects"), 0);
  }
}

static void readFaders(const IniFile* ini, KeyMaker& key, DemoPart* part) {
  for (int n = 0; n < MAX_PART_FADERS; n++) {
    int time = iniGetInt(ini, key.numbered("fader", n, "time"), -1);
    // Only a fader whose time key reads other than -1 exists; faderCount cannot pass
    // MAX_PART_FADERS since it grows at most once per n.
    if (time == -1) continue;
    DemoFader* fader = &part->faders[part->faderCount++];
    fader->time = time;
    fader->length = iniGetInt(ini, key.numbered("fader", n, "length"), 1000);
    fader->fadelength = iniGetInt(ini, key.numbered("fader", n, "fadelength"), 1000);
    fader->colour = static_cast<uint32_t>(iniGetInt(ini, key.numbered("fader", n, "color"), 0));
    const char* fadeinKey = key.numbered("fader", n, "fadein");
    // A fader fades out unless its fadein key is present with a value other than -1.
    int fadeIn = has(ini, fadeinKey) && iniGetInt(ini, fadeinKey, -1) != -1;
    fader->fadeOut = fadeIn ? 0 : 1;
  }
}

static void readPart(const IniFile* ini, const char* section, DemoPart* part) {
  // Clears the runtime fields as well; resetDemoRuntime later sets the slot and id fields to -1.
  memset(part, 0, sizeof *part);
  KeyMaker key{section, std::string()};
  snprintf(part->name, sizeof part->name, "%s", section);
  part->time = iniGetInt(ini, key("time"), -1);
  part->timereset = iniGetInt(ini, key("timereset"), 0);
  // With timereset the switch sets the part clock to 0, so the base is 0; without it the clock
  // keeps running, and a part at 4000 reached at t 5000 is evaluated at 1000.
  part->timebase = part->timereset ? 0 : part->time;
  getText(ini, key("music"), part->music);
  getText(ini, key("directory"), part->directory);
  getText(ini, key("filename"), part->filename);
  const char* range = iniGetString(ini, key("camerarange"), nullptr);
  if (range) {
    sscanf(range, "%f %f", &part->near, &part->far);
  } else {
    part->near = 0.01f;
    part->far = 3000.0f;
  }
  part->reuseobjects = iniGetInt(ini, key("reuseobjects"), 0);
  part->flushobjects = iniGetInt(ini, key("flushobjects"), 0);
  readExtras(ini, key, part);
  readFaders(ini, key, part);
}

int loadDemoScript(DemoScript* script, const char* path) {
  // Cleared first, so a failed load leaves partCount 0 and releaseDemo has nothing to release.
  memset(script, 0, sizeof *script);
  if (!path) {
    messageBoxf("Fail to load %s\n", "(null)");
    return -1;
  }
  IniFile* ini = iniLoad(path, INI_DEFAULT_MAX_BYTES);
  if (!ini) {
    messageBoxf("Fail to parse ini\n");
    return -1;
  }
  getText(ini, "setup:musicdirectory", script->musicdirectory);
  getText(ini, "setup:shadersdirectory", script->shadersdirectory);

  // Sections in file order: the entries whose names hold no colon.
  int ignored = 0;
  for (size_t i = 0; i < iniEntryCount(ini); i++) {
    const char* name = iniEntryKey(ini, i);
    // Entries whose names hold no colon are sections; any containing "part" anywhere, such as
    // "part1" or "endpart", is read as a part in file order, while "setup" is not.
    if (strchr(name, ':') || !strstr(name, "part")) continue;
    if (script->partCount == MAX_DEMO_PARTS) {
      ignored++;
      continue;
    }
    readPart(ini, name, &script->parts[script->partCount++]);
  }
  iniFree(ini);
  if (ignored)
    messageBoxf("The demo has more than %d parts: %d part sections were ignored\n", MAX_DEMO_PARTS, ignored);
  if (script->partCount == 0) {
    messageBoxf("No parts!\n");
    return -1;
  }
  return 0;
}
