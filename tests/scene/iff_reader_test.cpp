// IFF scene file reader: chunk walk, string and property size rules, channel run walks, the
// tag messages, the size-mismatch exit and the refusal of files whose sizes do not hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "iff_test_support.h"
#include "scene/iff_reader.h"
#include "scene/iff_values.h"

namespace {

// A stream over a heap copy of `bytes`; free with freeMemoryStream.
MemoryStream* streamOver(const std::vector<uint8_t>& bytes) {
  // The extra byte keeps the allocation non-empty when `bytes` is empty, since malloc(0) may
  // return null.
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size() + 1));
  memcpy(image, bytes.data(), bytes.size());
  return createMemoryStream(image, uint32_t(bytes.size()));
}

// Each word becomes four bytes, most significant first: 0x41f00000 gives 41 f0 00 00.
std::vector<uint8_t> bigEndian(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b;
  for (uint32_t v : words) for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
  return b;
}

uint32_t idOf(const char* p) {
  // Packs four characters into a big-endian word, so "VOLQ" compares equal to an id read from the
  // file; the uint8_t casts stop bytes above 0x7f from sign-extending into the upper bits.
  return uint32_t(uint8_t(p[0])) << 24 | uint32_t(uint8_t(p[1])) << 16 | uint32_t(uint8_t(p[2])) << 8 | uint8_t(p[3]);
}

struct Reported {
  int depth;
  uint32_t parent, id, body, size;
};
// Global because the callback is a plain function pointer with no user data; each test clears it
// before a read.
std::vector<Reported> reported;
// The chunk test expects all eight chunks to be reported, so returning 0 lets the walk go on.
int recordChunk(MemoryStream*, int depth, uint32_t parent, uint32_t id, uint32_t body, uint32_t size) {
  reported.push_back({depth, parent, id, body, size});
  return 0;
}

TEST(IffReader, FormOfFourBytesOrLessIsAnEmptyScene) {
  // A form body of 4 bytes holds only the VOLQ tag; 0 and 3 do not even cover it, yet all three
  // give an empty scene with no chunk reported.
  for (uint32_t formSize : {0u, 3u, 4u}) {
    std::vector<uint8_t> bytes = {'F', 'O', 'R', 'M'};
    std::vector<uint8_t> size = bigEndian({formSize});
    bytes.insert(bytes.end(), size.begin(), size.end());
    bytes.insert(bytes.end(), {'V', 'O', 'L', 'Q'});
    // Bytes past the form are never read.
    bytes.insert(bytes.end(), {'O', 'B', 'J', 'E', 0, 0, 0, 0});
    reported.clear();
    // The callback is global, so it is set again on every pass.
    iffChunkCallback = recordChunk;
    MemoryStream* s = streamOver(bytes);
    EXPECT_EQ(readIffScene(s), 0) << formSize;
    EXPECT_TRUE(reported.empty()) << formSize;
    freeMemoryStream(s);
  }
}

TEST(IffReader, PaddedStringsTakeAnEvenNumberOfBytes) {
  // Bytes taken are the length plus terminator, rounded up to even: 19+1 is 20, 12+1 is 13 and
  // rounds to 14, 0+1 rounds to 2.
  struct Case { size_t length; int64_t bytes; } cases[] = {{19, 20}, {12, 14}, {0, 2}, {1, 2}, {2, 4}, {300, 302}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.length, 'n');
    bytes.push_back(0);
    if (bytes.size() & 1) bytes.push_back(0);
    // A byte after the padded string shows that the reader stops exactly at the even end.
    bytes.push_back('X');  // the next chunk
    MemoryStream* s = streamOver(bytes);
    char buffer[256];
    EXPECT_EQ(readPaddedString(s, buffer), c.bytes) << c.length;
    // 300 characters fill the 256-byte buffer as 255 characters and a terminator.
    EXPECT_EQ(strlen(buffer), c.length > 255 ? 255u : c.length);  // cut to the buffer
    EXPECT_EQ(memStreamTell(s), uint32_t(c.bytes));
    memStreamSeek(s, 0, 0);
    // Rewound, the same bytes read as a name whose chunk size matches take the same count, so no
    // size mismatch is raised.
    EXPECT_EQ(read_name(s, uint32_t(c.bytes)), c.bytes);
    freeMemoryStream(s);
  }
}

TEST(IffReader, PropertySizeIsTypeNameAndValue) {
  // Size is the 4-byte type, the padded name and the value: "framesPerSecond" is 15+1 = 16 bytes,
  // so 4+16+4 = 24; "x" with its terminator is 2, so type 9 gives 6.
  struct Case { uint32_t type; const char* name; std::vector<uint32_t> words; int64_t size; } cases[] = {
      {2, "framesPerSecond", {0x41f00000}, 24},
      {4, "zenith", {1, 2, 3}, 4 + 8 + 12},
      {5, "resolution", {640, 480}, 4 + 12 + 8},
      {9, "x", {}, 6},  // an unknown type has no value bytes
  };
  for (const Case& c : cases) {
    IffWriter w;
    iffBeginForm(&w);
    iffOpenChunk(&w, "SCEN");
    iffOpenChunk(&w, "PRPS");
    iffPropWords(&w, c.type, c.name, c.words);
    std::vector<uint8_t> bytes = iffEndForm(&w);
    // FORM(12) SCEN(8) PRPS(6) PROP header(6).
    MemoryStream* s = streamOver(bytes);
    // The PROP size is a 16-bit field after its 4-byte id, at 12+8+6+4 = 30.
    EXPECT_EQ(imageU16(s, 12 + 8 + 6 + 4), uint32_t(c.size)) << c.name;
    // Body starts at 32, just past the 6-byte PROP header.
    memStreamSeek(s, 12 + 8 + 6 + 6, 0);
    EXPECT_EQ(read_prop(s, uint32_t(c.size)), c.size) << c.name;
    freeMemoryStream(s);
  }
}

TEST(IffReader, ChunksAreReportedWithDepthParentBodyAndSize) {
  std::vector<uint8_t> bytes = sceneBytes([](IffWriter* w) {
    iffRawChunk(w, "PROP", {1, 2, 3, 4});  // a stray top-level chunk: reported, skipped
    iffOpenGroup(w, "G");
    iffChannel(w, "c", {1.0f});
    iffCloseChunk(w);
  });
  reported.clear();
  iffChunkCallback = recordChunk;
  MemoryStream* s = streamOver(bytes);
  ASSERT_EQ(readIffScene(s), 0);
  freeMemoryStream(s);
  struct Expected { int depth; const char* parent; const char* id; };
  // Chunks arrive depth first, each parent before its children; a top-level chunk's parent is the
  // form type.
  const Expected expected[] = {{0, "VOLQ", "PROP"}, {0, "VOLQ", "CGRP"}, {1, "CGRP", "NAME"},
                               {1, "CGRP", "CHAN"}, {2, "CHAN", "NAME"}, {2, "CHAN", "TYPE"},
                               {2, "CHAN", "VALS"}, {3, "VALS", "VDAT"}};
  ASSERT_EQ(reported.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < reported.size(); ++i) {
    EXPECT_EQ(reported[i].depth, expected[i].depth) << i;
    EXPECT_EQ(reported[i].parent, idOf(expected[i].parent)) << i;
    EXPECT_EQ(reported[i].id, idOf(expected[i].id)) << i;
  }
  // PROP's body follows the 12-byte form header and its own 8-byte header, at 20.
  EXPECT_EQ(reported[0].body, 20u);
  EXPECT_EQ(reported[0].size, 4u);
  EXPECT_EQ(reported[2].body, 24u + 8 + 6);  // PROP(12) + CGRP header(8) + NAME header(6)
  // "G" and its terminator fill the 2-byte NAME body.
  EXPECT_EQ(reported[2].size, 2u);
}

// A scene whose "SCEN" holds one channel with the given raw "VALS" body.
std::vector<uint8_t> sceneWithValues(const std::function<void(IffWriter*)>& vals) {
  // Chunks are closed in reverse order of opening: VALS, CHAN, then SCEN.
  return sceneBytes([&](IffWriter* w) {
    iffOpenChunk(w, "SCEN");
    iffOpenChunk(w, "CHAN");
    iffStringChunk(w, "NAME", "Camera");
    iffOpenChunk(w, "VALS");
    vals(w);
    iffCloseChunk(w);
    iffCloseChunk(w);
    iffCloseChunk(w);
  });
}

std::vector<float> ramp(int count, float first) {
  std::vector<float> v;
  for (int i = 0; i < count; ++i) v.push_back(first + float(i));
  return v;
}

// Runs lay frames end to end: 40 data values cover frames 0 to 39, the 111-frame run covers 40 to
// 150, and the next 60 values cover 151 to 210, so frame 210 reads 100+59 = 159; frames past the
// last run read 0.
TEST(IffReader, ChannelRunsGiveOneValuePerFrame) {
  struct Probe { int32_t frame; float value; };
  struct Case {
    const char* what;
    std::function<void(IffWriter*)> vals;
    std::vector<Probe> probes;
  } cases[] = {
      {"one run", [](IffWriter* w) { iffVrun(w, 211, 0.5f); }, {{0, 0.5f}, {210, 0.5f}, {211, 0.0f}, {5000, 0.0f}}},
      {"data, run, data",
       [](IffWriter* w) {
         iffVdat(w, ramp(40, 0.0f));
         iffVrun(w, 111, 1.0f);
         iffVdat(w, ramp(60, 100.0f));
       },
       {{0, 0.0f}, {39, 39.0f}, {40, 1.0f}, {150, 1.0f}, {151, 100.0f}, {210, 159.0f}, {211, 0.0f}}},
      {"empty", [](IffWriter*) {}, {{0, 0.0f}, {7, 0.0f}}},
      {"foreign sub-chunk counts its first word as frames",
       [](IffWriter* w) {
         // The XTRA chunk's first word, 3, takes frames 2 to 4, which read 0, so the next run
         // starts at frame 5.
         iffVrun(w, 2, 7.0f);
         iffRawChunk(w, "XTRA", bigEndian({3, 0}));
         iffVrun(w, 1, 9.0f);
       },
       {{1, 7.0f}, {2, 0.0f}, {4, 0.0f}, {5, 9.0f}, {6, 0.0f}}},
  };
  for (const Case& c : cases) {
    IffScene* m = loadBytes(sceneWithValues(c.vals));
    ASSERT_NE(m, nullptr) << c.what;
    uint32_t vals = m->scene->sceneChannel.valsOffset;
    // A zero offset would mean the channel was not found, and the probes would test nothing.
    ASSERT_NE(vals, 0u) << c.what;
    for (const Probe& p : c.probes) {
      EXPECT_EQ(dumpvolq_ext_vals_get_value(m->stream, vals, p.frame), p.value) << c.what << " frame " << p.frame;
    }
    // Offset 0 reads 0.0 for any frame.
    EXPECT_EQ(dumpvolq_ext_vals_get_value(m->stream, 0, 0), 0.0f);
    freeIffScene(m);
  }
}

TEST(IffReader, FrameInForeignSubChunkPrintsUnknownChunk) {
  IffScene* m = loadBytes(sceneWithValues([](IffWriter* w) { iffRawChunk(w, "XTRA", bigEndian({3, 0})); }));
  ASSERT_NE(m, nullptr);
  testing::internal::CaptureStdout();
  // Frame 1 falls inside the XTRA chunk's 3 frames: the value is 0.0 and a line goes to stdout.
  EXPECT_EQ(dumpvolq_ext_vals_get_value(m->stream, m->scene->sceneChannel.valsOffset, 1), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "dumpvolq_ext_vals_get_value: Unknown Chunk !\n");
  freeIffScene(m);
}

// On purpose: no line end, as the Windows reader wrote them.
TEST(IffReader, MissingTagsFailWithTheirMessageAndNoLineEnd) {
  // Wrong tags and files too short to hold a tag give the same messages; the expected text has no
  // trailing newline.
  struct Case { std::vector<uint8_t> bytes; const char* message; } cases[] = {
      {{'F', 'O', 'R', 'X', 0, 0, 0, 4, 'V', 'O', 'L', 'Q'}, "Not an IFF file (Missing FORM tag)"},
      {{'F', 'O'}, "Not an IFF file (Missing FORM tag)"},
      {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'V', 'O', 'L', 'X'}, "Not a VOLQ scene file (Missing VOLQ tag)"},
      {{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'V', 'O'}, "Not a VOLQ scene file (Missing VOLQ tag)"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    IffScene* m = loadBytes(c.bytes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(m, nullptr);
  }
}

TEST(IffReader, MissingFileGivesNoModel) {
  // A path with no file behind it gives a null model.
  EXPECT_EQ(loadIffScene((scratchDirectory("iff_missing") + "/none.volq").c_str()), nullptr);
}

// A file whose "SCEN" holds one raw chunk.
std::vector<uint8_t> sceneHolding(const char* id, const std::vector<uint8_t>& body) {
  return sceneBytes([&](IffWriter* w) {
    iffOpenChunk(w, "SCEN");
    iffRawChunk(w, id, body);
    iffCloseChunk(w);
  });
}

// On purpose: such a chunk ends the process with exit code 1, as it did on Windows.
TEST(IffReaderDeathTest, SizeMismatchOfNamesAndPropertiesEndsTheProcess) {
  // "abc" + terminator takes 4 bytes; the chunk says 6.
  std::string name = writeScratchScene(sceneHolding("NAME", {'a', 'b', 'c', 0, 0, 0}));
  // The load runs in a child process; the anchored regex must match the whole stderr, two spaces
  // before "!=" included.
  EXPECT_EXIT(loadIffScene(name.c_str()), testing::ExitedWithCode(1),
              "^Error: read_name: bytesread\\(4\\)  != nbytes expected\\(6\\)\n$");
  // "ab" has no terminator in its chunk: the string runs on through the next chunk header
  // ("abNAME", terminator, padding: 8 bytes); the chunk says 2.
  IffWriter w;
  iffBeginForm(&w);
  iffOpenChunk(&w, "OBJE");
  iffRawChunk(&w, "FNAM", {'a', 'b'});
  // The first byte of this chunk's size field is 0 and ends the string that began in FNAM.
  iffRawChunk(&w, "NAME", {0, 0});
  std::string fnam = writeScratchScene(iffEndForm(&w));
  EXPECT_EXIT(loadIffScene(fnam.c_str()), testing::ExitedWithCode(1),
              "^Error: read_fnam: bytesread\\(8\\)  != nbytes expected\\(2\\)\n$");
  // Type 2 with a 4-byte name holds 12 bytes; the chunk says 14.
  IffWriter p;
  iffBeginForm(&p);
  iffOpenChunk(&p, "SCEN");
  iffOpenChunk(&p, "PRPS");
  // Type 2, "abc" with its terminator in 4 bytes, a 4-byte float, then 2 bytes the reader does not
  // count: 12 read against 14 declared.
  iffRawChunk(&p, "PROP", {0, 0, 0, 2, 'a', 'b', 'c', 0, 0x3f, 0x80, 0, 0, 0, 0});
  std::string prop = writeScratchScene(iffEndForm(&p));
  EXPECT_EXIT(loadIffScene(prop.c_str()), testing::ExitedWithCode(1),
              "^Error: read_prop: bytesread\\(12\\)  != nbytes expected\\(14\\)\n$");
}

void emptyHandler(const char*) {}

TEST(IffReader, FatalHandlerThatReturnsMakesTheLoadFail) {
  // A handler that returns lets the load go on to fail instead of ending the process.
  setIffFatalHandler(emptyHandler);
  testing::internal::CaptureStderr();
  IffScene* m = loadBytes(sceneHolding("NAME", {'a', 'b', 'c', 0, 0, 0}));
  // The message is printed, with its newline, even though the handler does nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: read_name: bytesread(4)  != nbytes expected(6)\n");
  EXPECT_EQ(m, nullptr);
  // The handler is global and is cleared so it does not carry into later tests.
  setIffFatalHandler(nullptr);
}

TEST(IffReader, FilesWhoseSizesDoNotHoldAreRefused) {
  // Each group's NAME sits one level below it, so nested(10) puts a chunk at depth 10 and
  // nested(9) stops at depth 9.
  auto nested = [](int levels) {
    return sceneBytes([levels](IffWriter* w) {
      for (int i = 0; i < levels; ++i) iffOpenGroup(w, "g");
    });
  };
  std::vector<uint8_t> chunkPastForm = sceneBytes([](IffWriter* w) { iffRawChunk(w, "OBJE", {}); });
  // Byte 19 is the low byte of the first chunk's 4-byte size, just past the 12-byte form header
  // and the chunk id.
  chunkPastForm[12 + 7] = 9;  // the top-level chunk claims 9 bytes that are not there
  std::vector<uint8_t> formPastFile = sceneBytes([](IffWriter* w) { iffRawChunk(w, "XXXX", {1, 2}); });
  // Bytes 4 to 7 hold the form size; raising the low byte by 2 claims 2 bytes past the end of the
  // file.
  formPastFile[7] += 2;
  // "SCEN" holding 4 bytes, too few for a chunk header.
  std::vector<uint8_t> stray = sceneBytes([](IffWriter* w) { iffRawChunk(w, "SCEN", {'N', 'A', 'M', 'E'}); });
  std::vector<uint8_t> childPastContainer = sceneHolding("NAME", {'a', 0});
  // Byte 25 is the low byte of NAME's 16-bit size, after SCEN's 8-byte header and NAME's 4-byte
  // id.
  childPastContainer[12 + 8 + 5] = 4;  // "NAME" claims 4 of the 2 bytes "SCEN" holds
  struct Case { const char* what; std::vector<uint8_t> bytes; } cases[] = {
      {"top-level chunk past the form", chunkPastForm},
      {"form past the end of the file", formPastFile},
      {"chunk past its container", childPastContainer},
      {"stray bytes at the end of a container", stray},
      {"nesting deeper than 10 levels", nested(10)},
      {"run of 6 bytes", sceneWithValues([](IffWriter* w) { iffRawChunk(w, "VRUN", {0, 0, 0, 1, 0, 0}); })},
      {"data run with fewer values than its count",
       sceneWithValues([](IffWriter* w) { iffRawChunk(w, "VDAT", bigEndian({5, 0, 0})); })},
      {"type of 2 bytes",
       sceneBytes([](IffWriter* w) {
         iffOpenGroup(w, "g");
         iffOpenChunk(w, "CHAN");
         iffRawChunk(w, "TYPE", {0, 2});
       })},
      {"name without terminator in the file",
       sceneBytes([](IffWriter* w) {
         iffOpenChunk(w, "LIGH");
         // "ab" is the last thing in the file, so no later byte can end the string, unlike the
         // FNAM case above.
         iffRawChunk(w, "NAME", {'a', 'b'});
       })},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    IffScene* m = loadBytes(c.bytes);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m, nullptr) << c.what;
    // Only the shared prefix is checked, so each case may add its own detail.
    EXPECT_NE(err.find("Broken VOLQ scene file"), std::string::npos) << c.what << ": " << err;
    freeIffScene(m);
  }
  // Ten levels (depths 0 to 9) are within the format, and bytes after the form are not read.
  std::vector<uint8_t> deep = nested(9);
  // Three bytes past the form do not stop a 9-level file from loading.
  deep.insert(deep.end(), {1, 2, 3});
  IffScene* m = loadBytes(deep);
  EXPECT_NE(m, nullptr);
  freeIffScene(m);
}

}  // namespace
