// ini_file: the library's line reading (fgets into a 1,024-byte buffer, with its quirks for
// short lines, NUL bytes and continuations) and its line syntax, over a hash index.
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace {

// The C locale's classes, which the library's isspace and tolower use.
bool isBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the lower-cased bytes.
uint32_t hashKey(const char* key, size_t length) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; i++) h = (h ^ static_cast<unsigned char>(lower(key[i]))) * 16777619u;
  return h;
}

// The input as the library's stream sees it through fgets.
struct Input {
  const char* data;
  size_t size;
  size_t pos;
  bool eof;  // a read ran into the end of the data (feof)
};

// fgets(out, capacity): at most capacity - 1 bytes, through the first newline; false when no
// byte was read. `endsLine` tells whether the bytes read end with the newline.
bool readChunk(Input* in, char* out, int capacity, bool* endsLine) {
  *endsLine = false;
  if (in->pos >= in->size) {
    in->eof = true;
    return false;
  }
  size_t room = static_cast<size_t>(capacity - 1);
  size_t available = in->size - in->pos;
  size_t count = room < available ? room : available;
  const void* newline = memchr(in->data + in->pos, '\n', count);
  if (newline) {
    count = static_cast<size_t>(static_cast<const char*>(newline) - (in->data + in->pos)) + 1;
    *endsLine = true;
  } else if (available < room) {
    in->eof = true;  // it stopped for want of data, not for want of room
  }
  memcpy(out, in->data + in->pos, count);
  out[count] = '\0';
  in->pos += count;
  return true;
}

// Past the next newline (the rest of a line that did not fit).
void skipLine(Input* in) {
  const void* newline = memchr(in->data + in->pos, '\n', in->size - in->pos);
  in->pos = newline ? static_cast<size_t>(static_cast<const char*>(newline) - in->data) + 1 : in->size;
}

// A piece of the line being parsed.
struct Span {
  const char* p;
  size_t n;
};

Span trim(Span s) {
  while (s.n > 0 && isBlank(static_cast<unsigned char>(s.p[0]))) {
    s.p++;
    s.n--;
  }
  while (s.n > 0 && isBlank(static_cast<unsigned char>(s.p[s.n - 1]))) s.n--;
  return s;
}

// Bytes up to (not including) the first of `stops`, at most s.n.
size_t spanUntil(Span s, const char* stops) {
  size_t i = 0;
  while (i < s.n && !strchr(stops, s.p[i])) i++;
  return i;
}

enum LineKind { LINE_EMPTY, LINE_COMMENT, LINE_SECTION, LINE_VALUE, LINE_ERROR };

// One logical line, as the library's iniparser_line reads it. After every section line the
// library trims the section and lower-cases it with the line's length as the limit, so a
// line with nothing between its brackets keeps the section, trimmed and cut to one character
// less than the line.
LineKind parseLine(const char* text, std::string* section, Span* key, Span* value) {
  Span line = trim(Span{text, strlen(text)});
  if (line.n == 0) return LINE_EMPTY;
  if (line.p[0] == '#' || line.p[0] == ';') return LINE_COMMENT;
  if (line.p[0] == '[' && line.p[line.n - 1] == ']') {
    Span inside{line.p + 1, line.n - 1};
    inside.n = spanUntil(inside, "]");
    if (inside.n > 0) section->assign(inside.p, inside.n);
    Span kept = trim(Span{section->data(), section->size()});
    section->erase(0, static_cast<size_t>(kept.p - section->data()));
    section->resize(kept.n < line.n - 1 ? kept.n : line.n - 1);
    for (char& c : *section) c = lower(c);
    return LINE_SECTION;
  }
  size_t equals = spanUntil(line, "=");
  if (equals == 0 || equals == line.n) return LINE_ERROR;
  *key = trim(Span{line.p, equals});
  Span rest = trim(Span{line.p + equals + 1, line.n - equals - 1});
  char quote = rest.n >= 2 ? rest.p[0] : '\0';
  if ((quote == '"' || quote == '\'') && rest.p[1] != quote) {
    // Quoted: everything up to the closing quote (or the line's end), blanks kept.
    Span inside{rest.p + 1, rest.n - 1};
    *value = Span{inside.p, spanUntil(inside, quote == '"' ? "\"" : "'")};
  } else if (rest.n > 0 && rest.p[0] != ';' && rest.p[0] != '#') {
    *value = trim(Span{rest.p, spanUntil(rest, ";#")});
    if (value->n == 2 && (memcmp(value->p, "\"\"", 2) == 0 || memcmp(value->p, "''", 2) == 0)) value->n = 0;
  } else {
    *value = Span{rest.p, 0};  // "key =", "key = ;..." and "key = #..."
  }
  return LINE_VALUE;
}

uint64_t heldBytes(const IniFile* ini) {
  return ini->text.capacity() + ini->entries.capacity() * sizeof(IniEntry) +
         ini->slots.capacity() * sizeof(uint32_t);
}

// The slot holding `key` (whose hash is `hash`), or the free slot where it would go.
size_t findSlot(const IniFile* ini, const char* key, size_t length, uint32_t hash) {
  size_t mask = ini->slots.size() - 1;
  size_t slot = hash & mask;
  while (uint32_t held = ini->slots[slot]) {
    const IniEntry& e = ini->entries[held - 1];
    if (e.hash == hash) {
      const char* candidate = &ini->text[e.key];
      size_t i = 0;
      while (i < length && candidate[i] == lower(key[i])) i++;
      if (i == length && candidate[i] == '\0') return slot;
    }
    slot = (slot + 1) & mask;
  }
  return slot;
}

// Doubles the hash table (kept at most half full).
void growSlots(IniFile* ini) {
  std::vector<uint32_t> old;
  old.swap(ini->slots);
  ini->slots.assign(old.empty() ? 64 : old.size() * 2, 0);
  size_t mask = ini->slots.size() - 1;
  for (uint32_t held : old) {
    if (!held) continue;
    size_t slot = ini->entries[held - 1].hash & mask;
    while (ini->slots[slot]) slot = (slot + 1) & mask;
    ini->slots[slot] = held;
  }
}

uint32_t appendText(IniFile* ini, const char* p, size_t n) {
  uint32_t at = static_cast<uint32_t>(ini->text.size());
  ini->text.insert(ini->text.end(), p, p + n);
  ini->text.push_back('\0');
  return at;
}

// The library's dictionary_set: a new key is added at the end, a known one gets the new value
// (none for a section) in its place. False when the index would then hold more than `maxBytes`.
bool setEntry(IniFile* ini, const std::string& key, const Span* value, uint64_t maxBytes) {
  if (ini->text.size() + key.size() + (value ? value->n : 0) + 2 >= INI_NO_VALUE) return false;
  if (2 * (ini->entries.size() + 1) > ini->slots.size()) growSlots(ini);
  uint32_t hash = hashKey(key.data(), key.size());
  size_t slot = findSlot(ini, key.data(), key.size(), hash);
  uint32_t valueAt = value ? appendText(ini, value->p, value->n) : INI_NO_VALUE;
  if (ini->slots[slot]) {
    ini->entries[ini->slots[slot] - 1].value = valueAt;
  } else {
    ini->entries.push_back(IniEntry{appendText(ini, key.data(), key.size()), valueAt, hash});
    ini->slots[slot] = static_cast<uint32_t>(ini->entries.size());
  }
  return heldBytes(ini) <= maxBytes;
}

const IniEntry* findEntry(const IniFile* ini, const char* key) {
  if (!ini || !key || ini->slots.empty()) return nullptr;
  size_t length = strlen(key);
  uint32_t held = ini->slots[findSlot(ini, key, length, hashKey(key, length))];
  return held ? &ini->entries[held - 1] : nullptr;
}

// The library's load loop over the whole input. False when the index outgrew `maxBytes`.
bool parseInput(IniFile* ini, const char* name, Input* in, uint64_t maxBytes) {
  char line[INI_LINE_SIZE + 1];
  std::string section, key;
  int last = 0;
  int lineno = 0;
  bool endsLine;
  while (readChunk(in, line + last, INI_LINE_SIZE - last, &endsLine)) {
    lineno++;
    int len = static_cast<int>(strlen(line)) - 1;
    if (len <= 0) continue;
    if (line[len] != '\n' && !in->eof) {
      // The library gives up on the whole file here; only this line is dropped.
      fprintf(stderr, "iniparser: input line too long in %s (%d)\n", name, lineno);
      if (!endsLine) skipLine(in);
      last = 0;
      continue;
    }
    while (len >= 0 && isBlank(static_cast<unsigned char>(line[len]))) line[len--] = '\0';
    if (len < 0) len = 0;
    if (line[len] == '\\') {
      last = len;  // the next line's bytes go where the backslash stands
      continue;
    }
    last = 0;
    Span k, v;
    switch (parseLine(line, &section, &k, &v)) {
      case LINE_SECTION:
        if (!setEntry(ini, section, nullptr, maxBytes)) return false;
        break;
      case LINE_VALUE:
        key.assign(section).append(1, ':');
        for (size_t i = 0; i < k.n; i++) key.push_back(lower(k.p[i]));
        if (!setEntry(ini, key, &v, maxBytes)) return false;
        break;
      case LINE_ERROR:
        // The library then returns no dictionary at all; only this line is dropped.
        fprintf(stderr, "iniparser: syntax error in %s (%d):\n-> %s\n", name, lineno, line);
        break;
      default:
        break;
    }
  }
  return true;
}

// Parses within `budget` bytes of index; nullptr after a message naming `maxBytes`, the
// caller's limit, when the index outgrows it.
IniFile* parseWithin(const char* name, const char* data, size_t size, uint64_t budget, uint64_t maxBytes) {
  IniFile* ini = data ? new (std::nothrow) IniFile : nullptr;
  Input in{data, size, 0, false};
  if (!ini || !parseInput(ini, name, &in, budget)) {
    fprintf(stderr, "%s: too large to read (more than %llu MiB)\n", name,
            static_cast<unsigned long long>(maxBytes >> 20));
    delete ini;
    return nullptr;
  }
  return ini;
}

}  // namespace

IniFile* iniParse(const char* name, const char* data, size_t size, uint64_t maxBytes) {
  return parseWithin(name, size ? data : "", size, maxBytes, maxBytes);
}

IniFile* iniLoad(const char* path, uint64_t maxBytes) {
  // Without waiting: opening a named pipe would wait for a writer.
  int fd = path ? open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
  struct stat st;
  int opened = fd >= 0 && fstat(fd, &st) == 0;
  if (!opened || !S_ISREG(st.st_mode)) {
    // A folder, a device or a pipe is no ini file (the library would read a device forever).
    // The library's words, then why.
    const char* why = !path ? "no path" : !opened ? strerror(errno) : "not a plain file";
    fprintf(stderr, "iniparser: cannot open %s: %s\n", path ? path : "(null)", why);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  // The file's bytes are held while it is parsed: they count against the limit too.
  uint64_t size = static_cast<uint64_t>(st.st_size);
  char* data = size <= maxBytes ? static_cast<char*>(malloc(size ? size : 1)) : nullptr;
  size_t got = 0;
  while (data && got < size) {
    ssize_t n = read(fd, data + got, size - got);
    if (n <= 0) break;  // a file cut short while it is read is read as far as it goes
    got += static_cast<size_t>(n);
  }
  close(fd);
  IniFile* ini = parseWithin(path, data, got, data ? maxBytes - size : 0, maxBytes);
  free(data);
  return ini;
}

void iniFree(IniFile* ini) { delete ini; }

uint64_t iniBytes(const IniFile* ini) { return ini ? heldBytes(ini) + sizeof(IniFile) : 0; }

const char* iniGetString(const IniFile* ini, const char* key, const char* absent) {
  const IniEntry* e = findEntry(ini, key);
  return (e && e->value != INI_NO_VALUE) ? &ini->text[e->value] : absent;
}

int iniGetInt(const IniFile* ini, const char* key, int absent) {
  const char* s = iniGetString(ini, key, nullptr);
  return s ? static_cast<int>(strtol(s, nullptr, 0)) : absent;
}

int iniHasEntry(const IniFile* ini, const char* name) { return findEntry(ini, name) ? 1 : 0; }

size_t iniEntryCount(const IniFile* ini) { return ini ? ini->entries.size() : 0; }

const char* iniEntryKey(const IniFile* ini, size_t i) { return &ini->text[ini->entries[i].key]; }

const char* iniEntryValue(const IniFile* ini, size_t i) {
  uint32_t v = ini->entries[i].value;
  return v == INI_NO_VALUE ? nullptr : &ini->text[v];
}
