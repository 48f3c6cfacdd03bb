// ini_file: ini files read exactly as the iniparser library (4.1) reads them, held in a hash
// index so that loading and every look-up take time linear in what they read. It stands in
// for the library, whose load compares each new key with every key stored before.
// The syntax: "[section]" lines (name up to the first ']', blanks trimmed, lower-cased),
// "key = value" lines stored as "section:key" in lower case (keys before any section as
// ":key"), values trimmed and cut at ';' or '#' unless quoted with " or ', "" and '' empty,
// ';' and '#' comment lines, a '\' at a line's end joining the next line, the last of two
// equal keys winning, lines of up to 1,022 characters.
// One difference: a line the library refuses (no '=', or too long for its buffer) is reported
// on standard error in the library's words and skipped; the rest of the file is still used,
// where the library would return nothing.
// Needs: POSIX open/read for the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The library's line buffer: a line (with its continuations) must fit in it with its newline.
#define INI_LINE_SIZE 1024
// What a setup file or a demo description may make the reader hold.
#define INI_DEFAULT_MAX_BYTES (64ULL << 20)
#define INI_NO_VALUE UINT32_MAX

// One entry: a section (no value) or a "section:key" and its value, as offsets into the text.
struct IniEntry {
  uint32_t key;
  uint32_t value;  // INI_NO_VALUE for a section
  uint32_t hash;   // of the key
};

struct IniFile {
  std::vector<char> text;         // every key and value, each terminated by a NUL
  std::vector<IniEntry> entries;  // in the order the library keeps them: first appearance
  std::vector<uint32_t> slots;    // open-addressing hash of the keys: entry index + 1, 0 free
};

// Reads the plain file at `path`; nullptr after a message on standard error when it cannot be
// opened, is no plain file, or would make the reader hold more than `maxBytes`.
IniFile* iniLoad(const char* path, uint64_t maxBytes);

// Reads `size` bytes of ini text; `name` is the file name for messages. nullptr after a
// message when the index would hold more than `maxBytes`.
IniFile* iniParse(const char* name, const char* data, size_t size, uint64_t maxBytes);

// Releases a file read by iniLoad or iniParse; nullptr is ignored.
void iniFree(IniFile* ini);

// Bytes the index holds (text, entries and hash table).
uint64_t iniBytes(const IniFile* ini);

// The value of `key` ("section:key", compared in lower case), or `absent` when there is no
// such key or it names a section (a section has no value).
const char* iniGetString(const IniFile* ini, const char* key, const char* absent);

// The value converted as strtol with base 0 does (decimal, 0x hexadecimal, 0 octal), or `absent`.
int iniGetInt(const IniFile* ini, const char* key, int absent);

// 1 when `name` is an entry of the file, a section or a key; else 0.
int iniHasEntry(const IniFile* ini, const char* name);

// Entries in order: the key (lower case), and the value or nullptr for a section.
size_t iniEntryCount(const IniFile* ini);
const char* iniEntryKey(const IniFile* ini, size_t i);
const char* iniEntryValue(const IniFile* ini, size_t i);
