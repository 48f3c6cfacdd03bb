// Resources appended to an executable: written, replaced, read back, refused when corrupt,
// and the program still runs with them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/resource_table.h"
#include "support/run_command.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Sizes the buffer from entry->size and fills it through readResourceBytes. A nonzero return is
// recorded as a test failure, but the buffer is still returned, so the caller's comparison fails
// as well. For a zero-size entry the string is empty and &bytes[0] points at its terminator.
std::string resourceBytes(const std::string& path, const ResourceEntry* entry) {
  std::string bytes(entry->size, '\0');
  EXPECT_EQ(readResourceBytes(path.c_str(), entry, &bytes[0]), 0);
  return bytes;
}

// Writes every pair as type "CAB" with 0 as the fourth argument, in one begin/set/end round. It
// returns -1 at the first failing begin or set, and then endResourceUpdate is never called. The
// ResourceUpdate is static, so every call reuses the same object.
int addResources(const std::string& path, std::initializer_list<std::pair<uint32_t, std::string>> resources) {
  static ResourceUpdate update;
  if (beginResourceUpdate(&update, path.c_str()) != 0) return -1;
  for (const auto& r : resources)
    if (setResource(&update, "CAB", r.first, 0, r.second.data(), r.second.size()) != 0) return -1;
  return endResourceUpdate(&update);
}

// 13 is the length of "PROGRAM BYTES", so programSize counts only the bytes in front of any table.
TEST(ResourceTable, AppendReplaceAndReadBack) {
  std::string dir = scratchDirectory("resource_round");
  std::string path = writeTextFile(dir + "/program", "PROGRAM BYTES");
  // An unusual mode, set so the check further down shows the updates keep the file's permissions.
  chmod(path.c_str(), 0751);
  ResourceTable table;
  ASSERT_EQ(readResourceTable(path.c_str(), &table), 0);
  EXPECT_EQ(table.count, 0u);
  EXPECT_EQ(table.programSize, 13u);

  // The first round leaves {500, 501}. The second replaces 500 and adds an empty 502, so the table
  // holds 3 entries, not 4.
  ASSERT_EQ(addResources(path, {{500, "data cabinet"}, {501, "music"}}), 0);
  ASSERT_EQ(addResources(path, {{500, "new data, longer than before"}, {502, ""}}), 0);

  ASSERT_EQ(readResourceTable(path.c_str(), &table), 0);
  ASSERT_EQ(table.count, 3u);
  EXPECT_EQ(table.programSize, 13u);
  // Rewriting the table twice must not touch the program bytes in front of it.
  EXPECT_EQ(readFile(path).substr(0, 13), "PROGRAM BYTES");
  const ResourceEntry* data = findResource(&table, "CAB", 500, 0);
  const ResourceEntry* music = findResource(&table, "CAB", 501, 0);
  ASSERT_TRUE(data && music && findResource(&table, "CAB", 502, 0));
  EXPECT_EQ(resourceBytes(path, data), "new data, longer than before");
  EXPECT_EQ(resourceBytes(path, music), "music");
  // A lookup must match type, id and the fourth argument all together. "CABINETS" shows that a
  // longer type sharing the prefix "CAB" is no match.
  EXPECT_EQ(findResource(&table, "CAB", 500, 1), nullptr);
  EXPECT_EQ(findResource(&table, "ICO", 500, 0), nullptr);
  EXPECT_EQ(findResource(&table, "CABINETS", 500, 0), nullptr);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0751));
  for (const auto& entry : fs::directory_iterator(dir))  // no temporary file left beside it
    EXPECT_EQ(entry.path().filename(), "program");
}

TEST(ResourceTable, UpdateLimits) {
  std::string path = writeTextFile(scratchDirectory("resource_limits") + "/program", "P");
  static ResourceUpdate update;
  ASSERT_EQ(beginResourceUpdate(&update, path.c_str()), 0);
  // The 11-character type is refused before anything is added.
  EXPECT_EQ(setResource(&update, "TOOLONGTYPE", 1, 0, "x", 1), -1);
  // Fills the table to RESOURCE_TABLE_MAX distinct ids, so the next new id has no room.
  for (uint32_t id = 0; id < RESOURCE_TABLE_MAX; id++) ASSERT_EQ(setResource(&update, "CAB", id, 0, "x", 1), 0);
  EXPECT_EQ(setResource(&update, "CAB", 1000, 0, "x", 1), -1);
  // Id 7 is already present, so replacing it adds no entry and is accepted at full capacity.
  EXPECT_EQ(setResource(&update, "CAB", 7, 0, "yy", 2), 0);  // a replacement still fits
  ASSERT_EQ(endResourceUpdate(&update), 0);

  fs::remove(path);  // the file went away between begin and end
  // The update already ended above; ending it again after the file is gone fails and keeps errno
  // ENOENT in lastError.
  EXPECT_EQ(endResourceUpdate(&update), -1);
  EXPECT_EQ(update.lastError, ENOENT);
  EXPECT_EQ(beginResourceUpdate(&update, path.c_str()), -1);
}

// Little-endian field writers for patching a valid table into a corrupt one.
void put32(std::string* s, size_t at, uint32_t v) {
  // Least significant byte first: v = 0x01020304 puts 04 03 02 01 at at..at+3.
  for (int i = 0; i < 4; i++) (*s)[at + i] = char(v >> (8 * i));
}
void put64(std::string* s, size_t at, uint64_t v) {
  put32(s, at, uint32_t(v));
  put32(s, at + 4, uint32_t(v >> 32));
}

// Ways a table whose footer is intact can be garbled, each made from a valid file's bytes.
struct Garbling {
  const char* what;
  void (*patch)(std::string* s, size_t footer, size_t directory, size_t size);
};

// Offsets these patches rely on: in the footer, program size at +8, directory offset at +16 and
// entry count at +24. In an entry, the 8-byte type at +0, data offset at +16 and size at +24, with
// the second entry 32 bytes after the first.
const Garbling kGarblings[] = {
    {"directory past the end", [](std::string* s, size_t f, size_t, size_t n) { put64(s, f + 16, n); }},
    {"directory offset huge", [](std::string* s, size_t f, size_t, size_t) { put64(s, f + 16, ~0ull - 8); }},
    {"too many entries", [](std::string* s, size_t f, size_t, size_t) { put32(s, f + 24, RESOURCE_TABLE_MAX + 1); }},
    {"count of 2^32 - 1", [](std::string* s, size_t f, size_t, size_t) { put32(s, f + 24, ~0u); }},
    {"count against layout", [](std::string* s, size_t f, size_t d, size_t) {
       // With 2 entries, (f - d) / RESOURCE_ENTRY_BYTES is 2, so the count becomes 3: more entries
       // than lie between directory and footer.
       put32(s, f + 24, uint32_t((f - d) / RESOURCE_ENTRY_BYTES + 1));
     }},
    {"program past the directory", [](std::string* s, size_t f, size_t d, size_t) { put64(s, f + 8, d + 1); }},
    {"size past the end", [](std::string* s, size_t, size_t d, size_t) { put64(s, d + 24, d); }},
    {"offset and size wrap", [](std::string* s, size_t, size_t d, size_t) {
       // Offset plus 16 exceeds 2^64 and wraps to 12, so only a check that guards the addition
       // refuses it.
       put64(s, d + 16, ~0ull - 3);
       put64(s, d + 24, 16);
     }},
    {"offset inside the program", [](std::string* s, size_t, size_t d, size_t) { put64(s, d + 16, 2); }},
    {"type without end", [](std::string* s, size_t, size_t d, size_t) { memcpy(&(*s)[d], "CABCABCA", 8); }},
    {"second entry past the end", [](std::string* s, size_t, size_t d, size_t) { put64(s, d + 32 + 24, 1000); }},
    {"byte cut from a resource", [](std::string* s, size_t, size_t d, size_t) { s->erase(d - 1, 1); }},
};

// `good` (a file ending in a table of `entries` entries) garbled the given way.
std::string garbled(const std::string& good, size_t entries, const Garbling& g) {
  // Assumes the directory lies just before the footer. With 2 entries, directory = size -
  // RESOURCE_FOOTER_BYTES - 2 * RESOURCE_ENTRY_BYTES.
  std::string bytes = good;
  const size_t footer = good.size() - RESOURCE_FOOTER_BYTES;
  g.patch(&bytes, footer, footer - entries * RESOURCE_ENTRY_BYTES, good.size());
  return bytes;
}

// Every garbling must be refused by both the reader and beginResourceUpdate, leave the table
// empty, and leave the file byte for byte as written.
TEST(ResourceTable, CorruptTablesAreRefused) {
  std::string dir = scratchDirectory("resource_corrupt");
  std::string valid = writeTextFile(dir + "/valid", "PROGRAM");
  // Two resources, matching the 2 passed to garbled. The last garbling erases the byte before the
  // directory, which shifts the directory and footer one byte earlier than their recorded offsets.
  ASSERT_EQ(addResources(valid, {{500, "aaaa"}, {501, "bbbbbb"}}), 0);
  const std::string good = readFile(valid);
  for (const Garbling& c : kGarblings) {
    std::string bytes = garbled(good, 2, c);
    std::string path = writeTextFile(dir + "/corrupt", bytes);
    ResourceTable table;
    EXPECT_EQ(readResourceTable(path.c_str(), &table), RESOURCE_TABLE_DAMAGED) << c.what;
    EXPECT_EQ(table.count, 0u) << c.what;
    static ResourceUpdate update;
    EXPECT_EQ(beginResourceUpdate(&update, path.c_str()), -1) << c.what;
    EXPECT_EQ(readFile(path), bytes) << c.what;
  }

  ResourceTable table;
  // A file that cannot be opened gets a different code from a damaged one.
  EXPECT_EQ(readResourceTable((dir + "/missing").c_str(), &table), RESOURCE_TABLE_UNREADABLE);
  // A file with no table reads successfully, as an empty table.
  EXPECT_EQ(readResourceTable(writeTextFile(dir + "/short", "VOLQ").c_str(), &table), 0);  // no table
  EXPECT_EQ(table.count, 0u);
}

// Runs the same failing command before and after packing. Same status and output show that the
// appended bytes do not change how the program runs.
TEST(ResourceTable, ExecutableStillRunsWithResources) {
  std::string dir = scratchDirectory("resource_exe");
  std::string copy = dir + "/volq";
  fs::copy_file(std::string(VOLQ_BINARY_DIR) + "/volq", copy);
  std::string missing = dir + "/missing.lws.ini";
  CommandResult plain = runCommand(copy + " -binary " + missing + " 2>&1");

  ASSERT_EQ(addResources(copy, {{500, std::string(100000, 'd')}, {501, "music"}, {502, "png"}}), 0);
  CommandResult packed = runCommand(copy + " -binary " + missing + " 2>&1");
  EXPECT_EQ(packed.status, plain.status);
  // 255 is -1 as an exit status byte.
  EXPECT_EQ(packed.status, 255);
  EXPECT_EQ(packed.output, plain.output);
  EXPECT_NE(packed.output.find("missing.lws.ini"), std::string::npos) << packed.output;
  ResourceTable table;
  ASSERT_EQ(readResourceTable(copy.c_str(), &table), 0);
  // The recorded program size is exactly the size of the unpacked executable.
  EXPECT_EQ(table.programSize, fs::file_size(std::string(VOLQ_BINARY_DIR) + "/volq"));
}

// A copy of the program whose table is garbled says so, naming its file, and ends with -1
// before any window; one with no table at all is the plain program.
TEST(ResourceTable, AProgramWithAGarbledTableIsRefusedByName) {
  std::string dir = scratchDirectory("resource_garbled_exe");
  std::string copy = dir + "/packaged";
  fs::copy_file(std::string(VOLQ_BINARY_DIR) + "/volq", copy);
  // With DISPLAY unset, the plain copy gets as far as creating the device. The garbled copies
  // below must stop before that point.
  CommandResult plain = runCommand("cd " + dir + " && env -u DISPLAY ./packaged notes.txt 2>&1");
  EXPECT_NE(plain.output.find("fails to createDevice"), std::string::npos) << plain.output;  // it went on to the window
  // Three resources here, so garbled is called with 3.
  ASSERT_EQ(addResources(copy, {{500, "data"}, {501, "music"}, {502, "png"}}), 0);
  const std::string good = readFile(copy);
  for (const Garbling& g : kGarblings) {
    std::string damaged = writeTextFile(dir + "/damaged", garbled(good, 3, g));
    // writeTextFile makes an ordinary file, so the execute bits are added before running it.
    chmod(damaged.c_str(), 0755);
    CommandResult run = runCommand("cd " + dir + " && env -u DISPLAY ./damaged notes.txt 2>&1");
    EXPECT_EQ(run.status, 255) << g.what;
    EXPECT_EQ(run.output, "The program file " + damaged + " ends in a table of demo resources that does not fit the "
                          "file (damaged or cut short), so the demo it should carry cannot be played. Package the "
                          "demo again with -demoexe.\n") << g.what;
  }
}

// A packaged copy cut short anywhere past the program (a download that stopped) says that its
// file is damaged or cut short, naming it, and ends with -1 before any window, instead of
// becoming the plain program; the whole copy and the plain program are as they were.
TEST(ResourceTable, ACopyCutShortIsRefusedByName) {
  std::string dir = scratchDirectory("resource_cut_exe");
  std::string program = std::string(VOLQ_BINARY_DIR) + "/volq";
  std::string copy = dir + "/packaged";
  fs::copy_file(program, copy);
  // The 5000-byte resource lets one cut fall inside the data (plain + 2500) and another inside the
  // table (whole - 40).
  ASSERT_EQ(addResources(copy, {{500, std::string(5000, 'd')}, {501, "music"}, {502, "png"}}), 0);
  const std::string whole = readFile(copy);
  const size_t plain = fs::file_size(program);
  struct Cut {
    const char* what;
    size_t length;
  } cuts[] = {{"one byte past the program", plain + 1},
              {"inside the data", plain + 2500},
              {"inside the table", whole.size() - 40},
              {"one byte short", whole.size() - 1}};
  for (const Cut& c : cuts) {
    std::string cut = writeTextFile(dir + "/cut", whole.substr(0, c.length));
    chmod(cut.c_str(), 0755);
    CommandResult run = runCommand("cd " + dir + " && env -u DISPLAY ./cut notes.txt 2>&1");
    EXPECT_EQ(run.status, 255) << c.what;
    EXPECT_EQ(run.output, "The program file " + cut + " is damaged or cut short: it holds more than the program but "
                          "no table of the demo resources it should end in, so the demo it should carry cannot be "
                          "played. Copy or download it again whole, or package the demo again with -demoexe.\n")
        << c.what;
  }
  // The whole packaged copy and the plain program must not report a cut.
  for (const std::string& file : {program, copy}) {
    CommandResult run = runCommand("cd " + dir + " && env -u DISPLAY " + file + " notes.txt 2>&1");
    EXPECT_EQ(run.output.find("cut short"), std::string::npos) << file << run.output;
  }
  // The plain program still goes on to create its window.
  CommandResult plainRun = runCommand("cd " + dir + " && env -u DISPLAY " + program + " notes.txt 2>&1");
  EXPECT_NE(plainRun.output.find("fails to createDevice"), std::string::npos) << plainRun.output;
}

}  // namespace
