// The ini reader against the ini library itself (iniparser, linked into this test only): every
// entry, key and value of a table of tricky files and of many generated ones, in the library's
// order; look-ups and integer conversions as the library answers them; and a bad line reported
// in the library's words while the rest of the file is kept, where the library keeps nothing.
#include <gtest/gtest.h>

#include <iniparser/iniparser.h>
#include <sys/stat.h>

#include <cstdarg>
#include <random>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "support/test_paths.h"

namespace {

// Entries as "key = <value>", or "key [section]" for an entry without a value.
using Entries = std::vector<std::string>;

// Collects what the library reports through its error callback, so the reader's output on stderr
// can be compared with it word for word.
std::string libraryMessages;

// Formats each message into a 4096-byte buffer, where vsnprintf cuts longer ones, and appends it;
// it returns the full length vsnprintf worked out.
int captureLibraryMessage(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  libraryMessages += text;
  return n;
}

// A null value marks a section entry, shown as key [section]; other values go inside angle
// brackets so leading and trailing blanks stay visible.
std::string describe(const char* key, const char* value) {
  return value ? std::string(key) + " = <" + value + ">" : std::string(key) + " [section]";
}

// What the library reads from `path`; `loaded` false when it returns no dictionary.
Entries libraryEntries(const std::string& path, bool* loaded) {
  // The callback is set only for this one load and cleared right after it, so only this load's
  // messages are collected.
  iniparser_set_error_callback(captureLibraryMessage);
  dictionary* d = iniparser_load(path.c_str());
  iniparser_set_error_callback(nullptr);
  Entries entries;
  *loaded = d != nullptr;
  if (!d) return entries;
  // Slots with a null key are skipped; the rest are taken in the order of the dictionary's arrays,
  // which is the order the reader's entries must match.
  for (ssize_t i = 0; i < d->size; i++) {
    if (d->key[i]) entries.push_back(describe(d->key[i], d->val[i]));
  }
  iniparser_freedict(d);
  return entries;
}

Entries readerEntries(const IniFile* ini) {
  Entries entries;
  // The reader's entries are read by index, from 0 up to iniEntryCount, in the reader's own order.
  for (size_t i = 0; i < iniEntryCount(ini); i++) entries.push_back(describe(iniEntryKey(ini, i), iniEntryValue(ini, i)));
  return entries;
}

std::string upper(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Every key of the library's dictionary looked up in the reader (in upper case, as a program
// may spell it): the same string and the same integer; sections and missing keys are absent.
void expectSameLookups(const std::string& path, const IniFile* ini) {
  dictionary* d = iniparser_load(path.c_str());
  ASSERT_NE(d, nullptr);
  for (ssize_t i = 0; i < d->size; i++) {
    if (!d->key[i]) continue;
    // Keys are looked up in upper case, so the reader must match keys without regard to case.
    std::string key = upper(d->key[i]);
    // A section entry has no value: the reader must give the default for it as a string and as an
    // integer, yet still report that the entry exists.
    if (!d->val[i]) {
      EXPECT_EQ(iniGetString(ini, key.c_str(), "absent"), std::string("absent")) << key;
      EXPECT_EQ(iniGetInt(ini, key.c_str(), -7), -7) << key;
      EXPECT_EQ(iniHasEntry(ini, key.c_str()), 1) << key;
      continue;
    }
    // Strings are compared by content, and a key with no string gives null on both sides.
    EXPECT_STREQ(iniGetString(ini, key.c_str(), nullptr), iniparser_getstring(d, key.c_str(), nullptr)) << key;
    EXPECT_EQ(iniGetInt(ini, key.c_str(), -7), iniparser_getint(d, key.c_str(), -7)) << key;
  }
  // This key uses the section:key form but names nothing in any file, so the default comes back
  // and the entry is reported missing.
  EXPECT_EQ(iniGetString(ini, "no such:key", "absent"), std::string("absent"));
  EXPECT_EQ(iniHasEntry(ini, "no such:key"), 0);
  iniparser_freedict(d);
}

struct Loaded {
  IniFile* ini;
  std::string messages;
};

Loaded loadWithReader(const std::string& path) {
  // stderr is captured during the load because that is where the reader reports bad lines.
  testing::internal::CaptureStderr();
  IniFile* ini = iniLoad(path.c_str(), INI_DEFAULT_MAX_BYTES);
  return Loaded{ini, testing::internal::GetCapturedStderr()};
}

// Builds a line of exactly length characters, not counting the newline: k= followed by length-2
// v's. The tests read lineOf(1022) as a good line and treat lineOf(1023) as too long.
std::string lineOf(size_t length) { return "k=" + std::string(length - 2, 'v'); }

// The file at `path` as the library reads it: the same entries, no message, the same look-ups.
void expectReadAsTheLibrary(const std::string& path) {
  bool loaded;
  libraryMessages.clear();
  Entries want = libraryEntries(path, &loaded);
  // Each case must be a file the library loads; a failure here means the case itself is wrong, not
  // the reader.
  ASSERT_TRUE(loaded) << libraryMessages;
  Loaded got = loadWithReader(path);
  ASSERT_NE(got.ini, nullptr);
  EXPECT_EQ(readerEntries(got.ini), want);
  // A file the library accepts must give no message from the reader.
  EXPECT_EQ(got.messages, "");
  expectSameLookups(path, got.ini);
  iniFree(got.ini);
}

struct GoodCase {
  const char* name;
  std::string text;
};

TEST(IniFile, ReadsTrickyFilesAsTheLibrary) {
  const GoodCase cases[] = {
      {"sections and case", "[Scene]\nName = Intro\nFPS=30\n[MESH.0]\nFileName = Objects/Ship.LWO\n"},
      {"keys before any section", "top = 1\nTop = 2\n[a]\nk = v\n"},
      {"section:key form", "[a:b]\nc = 1\n[a]\nb:c = 2\nb = 3\n[a:b]\n[x]\n:=v\n"},
      {"quotes",
       "k1 = \"  padded  \"\nk2 = 'single'\nk3 = \"a;b#c\" ; after\nk4 = \"unterminated\nk5 = 'it\"s'\n"
       "k6 = \"a\"b\"c\"\nk7 = \"\nk8 = '\nk9=\t\"tab\"\nk10 = \"\"x\"\n"},
      {"empty values", "a =\nb = \"\"\nc = ''\nd = ;x\ne = #y\nf=\t\ng = \"\" tail\nh=''x\ni = \"\" ; c\n"},
      {"comments and inline comments",
       "# c\n; c\n  # indented\n\t; tab\n[s]\nk = v ; inline\nk2 = v#inline\nk3 = a = b\nk4 == v\nk5 = \\x\n"},
      {"continuation lines",
       "k = first \\\n  second\\\n third\nk2 = a\\\n\\\nb\nk3 = end\\\n\nz=1\n\\\nk4 = trailing \\  \n  blank\n"},
      {"continuation at the end", "k = 1\nk2 = a\\"},
      {"continuation and newline at the end", "k = 1\nk2 = a\\\n"},
      {"blanks around", "  k  =  v  \n\tx\t=\ty\t\r\n\x0bv\x0c=\x0bw\x0c\n[ s ]\r\n a b = c d \r\n"},
      {"last of equal keys wins", "[s]\nk=1\nK=2\n[t]\nk=3\n[S]\nk = 4\n"},
      {"odd section lines", "[]\nk=1\n[  ]\nk2=2\n[ A b ]x]\nk3=3\n[[s]]\nk4=4\n[s]]\n k5=5\n[s]\n[]\nk6=6\n"},
      {"empty brackets cut the section", "[Scene]\n[]\nk=1\n[Long.Name]\n[]x]\nk=2\n[]\n"},
      {"empty brackets trim the cut section", "[ab = cd]\n[]x]\nk=1\n[]x]\nk=2\n"},
      {"longest line", lineOf(1022) + "\nz=1\n"},
      {"longest line at the end", lineOf(1022)},
      {"long continued line", "k=" + std::string(600, 'a') + "\\\n" + std::string(420, 'b') + "\nz=1\n"},
      {"NUL at a line start", std::string("a=1\n\0abc\nz=1\n", 13)},
      {"NUL in the last line", std::string("z=1\na=b\0c", 9)},
      {"one character at the end", "[s]\nk=1\nx"},
      {"carriage returns only", "a=1\rb=2\n"},
      {"CRLF", "[S]\r\na = 1\r\nb = \"q\"\r\n"},
      {"bytes above 127", "[\xc3\x84Sec]\nK\xc3\xa9=\xff\xa0v\xa0\n"},
      {"empty file", ""},
      {"blank lines only", "\n\n  \n\t\n"},
      {"numbers", "[n]\nhex = 0x1F\noct = 010\nneg = -12\nbig = 99999999999\ntext = abc\nlead = 12abc\n"},
  };
  std::string dir = scratchDirectory("ini_file_table");
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case overwrites the same t.ini, so each one is read on its own.
    expectReadAsTheLibrary(writeTextFile(dir + "/t.ini", c.text));
  }
}

struct BadCase {
  const char* name;
  std::string text;
  // withoutBadLines is the same text with the offending lines taken out; the library's reading of
  // it is what the reader must keep from the bad file.
  std::string withoutBadLines;
};

TEST(IniFile, ReportsABadLineAndKeepsTheRest) {
  const BadCase cases[] = {
      {"no equals sign", "[Setup]\ndisplay = 800 600\nwindowed\nride = 1\n", "[Setup]\ndisplay = 800 600\nride = 1\n"},
      {"starts with equals", "=v\nk=1\n", "k=1\n"},
      {"section not closed", "[s\nk=v\n", "k=v\n"},
      {"section with a comment", "[a]\n[s] ; c\nk=v\n", "[a]\nk=v\n"},
      {"one character", "x=1\na\n", "x=1\n"},
      {"two bad lines", "a\nk=1\n  b c  \n[s]\n", "k=1\n[s]\n"},
      {"bad continued line", "bad \\\n more\nk=1\n", "k=1\n"},
      {"line too long", "a=1\n" + lineOf(1023) + "\nb=2\n", "a=1\nb=2\n"},
      {"line far too long", "[s]\na=1\n" + lineOf(5000) + "\nb=2\n", "[s]\na=1\nb=2\n"},
      {"line too long at the end", "a=1\n" + lineOf(1023), "a=1\n"},
      {"NUL in a line", std::string("a=1\nb=x\0y\nc=2\n", 14), "a=1\nc=2\n"},
      {"continued into a too long line", "k=" + std::string(600, 'a') + "\\\n" + std::string(500, 'b') + "\nz=1\n",
       "z=1\n"},
      {"syntax error then too long", "a\nk=1\n" + lineOf(2000) + "\n[t]\nj=2\n", "k=1\n[t]\nj=2\n"},
  };
  std::string dir = scratchDirectory("ini_file_bad");
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = writeTextFile(dir + "/bad.ini", c.text);
    bool loaded;
    libraryMessages.clear();
    // Only whether the library loaded and what it printed matter here; its entries are dropped.
    libraryEntries(path, &loaded);
    EXPECT_FALSE(loaded);
    std::string wantMessages = libraryMessages;
    EXPECT_NE(wantMessages, "");

    Loaded got = loadWithReader(path);
    ASSERT_NE(got.ini, nullptr);
    // The reader must print exactly what the library printed for the bad lines, and then keep the
    // entries of every good line.
    EXPECT_EQ(got.messages, wantMessages);
    std::string goodPath = writeTextFile(dir + "/good.ini", c.withoutBadLines);
    Entries want = libraryEntries(goodPath, &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(readerEntries(got.ini), want);
    iniFree(got.ini);
  }
}

// Files made of fragments that are hard for a reader: repeated keys in changing case, quotes,
// comments, continuations, blanks and odd sections, in random order and number.
TEST(IniFile, ReadsGeneratedFilesAsTheLibrary) {
  const char* const fragments[] = {
      "[Scene]\n", "[mesh.0]\n", "[ MESH.0 ]\n", "[a:b]\n", "[]\n", "[x]y]\n", "[Camera]\r\n",
      "fps = 30\n", "FPS=0x1e\n", "name = \"Intro ; one\"\n", "name = 'two'\n", "name =\n", "name = \"\"\n",
      "pos.0 = 1 2 3 ; inline\n", "Pos.0=4 5 6#c\n", "rot.1 = \\\n  7 8 9\n", "rot.1 = a\\\nb\\\nc\n",
      "  scale.2\t=\t1\t\n", "; comment\n", "# comment\n", "\n", "   \n", "key = a = b\n", "b:c = colon\n",
      "empty = ''\n", "semi = ;\n", "quote = \"open\n", "x = \"\" tail\n", "Key With Blank = Value With Blank \n",
      "\\\n", "v = \xc3\xa9\xa0\n",
  };
  const size_t count = sizeof fragments / sizeof fragments[0];
  // A fixed seed makes the 400 files the same on every run, so a failing file can be reproduced.
  std::mt19937 random(20240611);
  std::string dir = scratchDirectory("ini_file_generated");
  for (int file = 0; file < 400; file++) {
    std::string text;
    // Each file has 1 to 40 fragments, drawn with repetition.
    int lines = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < lines; i++) text += fragments[random() % count];
    SCOPED_TRACE(text);
    expectReadAsTheLibrary(writeTextFile(dir + "/g.ini", text));
    // Stops at the first failing file so that one fault does not flood the output with hundreds of
    // reports.
    if (HasFailure()) break;
  }
}

TEST(IniFile, RefusesWhatIsNoPlainFileOrTooLarge) {
  std::string dir = scratchDirectory("ini_file_refused");
  // Opening a named pipe would wait for a writer, so the test expects the reader to refuse it as
  // not a plain file.
  ASSERT_EQ(mkfifo((dir + "/pipe.ini").c_str(), 0600), 0);
  const struct {
    std::string path, why;
  } cases[] = {{dir + "/missing.ini", "No such file or directory"},
               {dir, "not a plain file"},
               {"/dev/zero", "not a plain file"},
               {dir + "/pipe.ini", "not a plain file"}};
  for (const auto& c : cases) {
    Loaded got = loadWithReader(c.path);
    EXPECT_EQ(got.ini, nullptr) << c.path;
    // Each refusal must be a single line in the library's form, naming the path and the reason.
    EXPECT_EQ(got.messages, "iniparser: cannot open " + c.path + ": " + c.why + "\n");
  }

  // Short keys in a long section: the index outgrows the file many times over.
  std::string text = "[" + std::string(1000, 's') + "]\n";
  // 2000 keys, k0= to k1999=, each stored under the 1000-character section name, so the index
  // comes to roughly 2 MB while the file is only a few tens of kilobytes.
  for (int i = 0; i < 2000; i++) text += "k" + std::to_string(i) + "=\n";
  std::string path = writeTextFile(dir + "/wide.ini", text);
  testing::internal::CaptureStderr();
  // Under a 1 MiB bound the file itself fits but its index does not, so the load fails with a
  // message naming the bound.
  EXPECT_EQ(iniLoad(path.c_str(), 1 << 20), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": too large to read (more than 1 MiB)\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(iniLoad(path.c_str(), text.size() - 1), nullptr);  // the file alone is too large
  // This message is captured only to keep it off the console.
  testing::internal::GetCapturedStderr();
  // 16 MiB is room enough for the whole index.
  IniFile* ini = iniLoad(path.c_str(), 16 << 20);
  ASSERT_NE(ini, nullptr);
  // 2001 entries: the section itself plus its 2000 keys.
  EXPECT_EQ(iniEntryCount(ini), 2001u);
  // iniBytes must exceed 2000 times 1000, since each of the 2000 keys carries the 1000-character
  // section name, yet must stay within the 16 MiB bound given to the load.
  EXPECT_GT(iniBytes(ini), 2000u * 1000u);
  EXPECT_LE(iniBytes(ini), 16u << 20);
  iniFree(ini);
}

}  // namespace
