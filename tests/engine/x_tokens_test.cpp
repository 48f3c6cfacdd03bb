// The .x loader's lowest layer: header refusals, tokens of both encodings, numbers, strings,
// separator tests and the end of binary data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "x_test_support.h"
#include "x_writer.h"

using namespace irr;

namespace {

// Puts `image` in the loader as a file being read (header tested), ready for token reads.
bool openImage(XLoaderHarness* harness, const std::string& image) {
  // Calls readFileIntoMemory directly, not createMesh, so the header is checked but no object is
  // parsed, leaving the loader just past the header for token and number reads.
  io::IReadFile* file = harness->device->getFileSystem()->createMemoryReadFile(
      (void*)image.data(), (s32)image.size(), "tokens.x", false);
  const bool ok = harness->loader->readFileIntoMemory(file);
  file->drop();
  return ok;
}

// Append the value's bytes in host byte order, which the binary images in these tests take as the
// file's order.
void put16(std::string* out, u16 v) { out->append((const char*)&v, 2); }
void put32(std::string* out, u32 v) { out->append((const char*)&v, 4); }

}  // namespace

TEST(XHeader, RefusedFilesGiveNoMeshAndOneMessage) {
  const struct {
    const char* name;
    std::string image;
    const char* message;
  } cases[] = {
      {"11 bytes", "xof 0303txt", "X File is too small."},
      {"header cut short", "xof 0303txt 00", "X File is too small."},
      {"wrong magic", "xoF 0303txt 0032\n", "Not an x file, wrong header."},
      {"compressed text", "xof 0303tzip0032\n", "Only uncompressed x files currently supported."},
      {"compressed binary", "xof 0303bzip0032", "Only uncompressed x files currently supported."},
      {"float size", "xof 0303txt 0016\n", "Float size not supported."},
  };
  // A fresh harness per case, so the logger holds this case's message alone. "xof 0303txt" is 11
  // bytes and the cut header 14, both under the 16 bytes a header-only file has.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XLoaderHarness harness;
    EXPECT_EQ(harness.load(c.image), nullptr);
    EXPECT_EQ(harness.logger->messages, std::vector<std::string>{c.message});
  }
}

// None is refused: the version may be "abcd" and the float size 0064, and exactly the 16 header
// bytes with no newline still give a mesh with no buffers.
TEST(XHeader, HeaderOnlyFilesGiveEmptyMeshesWhateverTheVersion) {
  for (const char* image : {"xof abcdtxt 0032", "xof 0302txt 0064\n", "xof 0303bin 0032"}) {
    SCOPED_TRACE(image);
    XLoaderHarness harness;
    scene::ISkinnedMesh* mesh = harness.load(image);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshBufferCount(), 0u);
    mesh->drop();
  }
}

TEST(XTokens, TextTokensSplitAtBlanksAndDelimitersAndSkipComments) {
  XLoaderHarness harness;
  // The blank inside the quoted name splits it into two tokens; ";", "," and braces are tokens of
  // their own without blanks, and "//" and "#" run to the line end.
  ASSERT_TRUE(openImage(&harness, xText("Mesh {word;other;; \"a b.png\"; // note { }\n"
                                        " # more\n\tname,x}")));
  const char* expected[] = {"Mesh", "{", "word", ";", "other", ";", ";", "\"a", "b.png\"", ";",
                            "name", ",", "x", "}", ""};
  for (const char* token : expected) EXPECT_EQ(std::string(harness.loader->getNextToken().str().c_str()), token);
}

TEST(XTokens, BinaryTokensFollowTheirIds) {
  std::string image = "xof 0303bin 0032";
  // Name (id 1): a 32-bit length, then that many characters. String (id 2): length, characters and
  // a closing 16-bit id, here 20, which the string token takes with it, since "<integer>" comes
  // next.
  put16(&image, 1), put32(&image, 3), image += "abc";
  put16(&image, 2), put32(&image, 2), image += "st", put16(&image, 20);
  put16(&image, 3), put32(&image, 7);
  // Id 5 is followed by 16 bytes, id 6 by a count of two and two 32-bit integers, id 7 by a count
  // of one and one 4-byte float, the size the header's 0032 gives.
  put16(&image, 5), image.append(16, '\x55');
  put16(&image, 6), put32(&image, 2), put32(&image, 1), put32(&image, 2);
  put16(&image, 7), put32(&image, 1), put32(&image, 0);
  // Ids 4 and 21 give empty tokens; the third empty one is the end of the data, which logs its
  // message exactly once.
  for (u16 id : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 31, 40, 41, 42, 43, 44, 45, 46, 47,
                 48, 49, 50, 51, 52, 4, 21})
    put16(&image, id);
  XLoaderHarness harness;
  ASSERT_TRUE(openImage(&harness, image));
  const char* expected[] = {"abc", "st", "<integer>", "<guid>", "<int_list>", "<flt_list>",
                            "{", "}", "(", ")", "[", "]", "<", ">", ".", ",", ";", "template",
                            "WORD", "DWORD", "FLOAT", "DOUBLE", "CHAR", "UCHAR", "SWORD",
                            "SDWORD", "void", "string", "unicode", "cstring", "array", "", "",
                            ""};
  for (const char* token : expected) EXPECT_EQ(std::string(harness.loader->getNextToken().str().c_str()), token);
  EXPECT_EQ(harness.logger->messages, std::vector<std::string>{"VOLQ Object: getNextToken reached end!!"});
}

TEST(XTokens, BinaryLengthsPastTheEndAreTheEndOfTheData) {
  for (u16 id : {1, 2, 6, 7}) {
    SCOPED_TRACE(id);
    std::string image = "xof 0303bin 0032";
    // A length of 0x7FFFFFFF with only "abc" after it: the reads that follow behave as at the end
    // of the data, an empty token and 0 from readInt.
    put16(&image, id), put32(&image, 0x7FFFFFFF), image += "abc";
    XLoaderHarness harness;
    ASSERT_TRUE(openImage(&harness, image));
    harness.loader->getNextToken();
    EXPECT_EQ(std::string(harness.loader->getNextToken().str().c_str()), "");
    EXPECT_EQ(harness.loader->readInt(), 0u);
  }
}

TEST(XNumbers, TextNumbersSkipSeparatorsCommentsAndClampLargeIntegers) {
  XLoaderHarness harness;
  ASSERT_TRUE(openImage(&harness, xText("7;,-2; // 99\n 2147483648;\n#5\n4294967295, -1;"
                                        "1.5; -2.25e1 ;; .5")));
  // "-2" wraps to 4294967294; "// 99" and the "#5" line are skipped; 2147483648 and 4294967295
  // stop growing at 2147483647 yet are taken whole, so the next read gets "-1", which wraps to
  // 4294967295.
  EXPECT_EQ(harness.loader->readInt(), 7u);
  EXPECT_EQ(harness.loader->readInt(), (u32)-2);
  EXPECT_EQ(harness.loader->readInt(), 2147483647u);
  EXPECT_EQ(harness.loader->readInt(), 2147483647u);
  EXPECT_EQ(harness.loader->readInt(), 4294967295u);
  EXPECT_EQ(harness.loader->readFloat(), 1.5f);
  EXPECT_EQ(harness.loader->readFloat(), -22.5f);
  EXPECT_EQ(harness.loader->readFloat(), 0.5f);
  EXPECT_EQ(harness.loader->readFloat(), 0.f);  // end of the data
}

TEST(XNumbers, BinaryListsAreSharedByIntegerAndFloatReads) {
  for (int floatSize : {4, 8}) {
    SCOPED_TRACE(floatSize);
    XLoaderHarness harness;
    // Whatever lists xTextToBinary makes of this text, integer and float reads take its values in
    // order from them, with floats of 4 and of 8 bytes.
    ASSERT_TRUE(openImage(&harness, xBinary("2;3; 0.25,-1.5; 9;", floatSize)));
    EXPECT_EQ(harness.loader->readInt(), 2u);
    EXPECT_EQ(harness.loader->readInt(), 3u);
    EXPECT_EQ(harness.loader->readFloat(), 0.25f);
    EXPECT_EQ(harness.loader->readFloat(), -1.5f);
    EXPECT_EQ(harness.loader->readInt(), 9u);
  }
}

TEST(XStrings, QuotedStringNeedsItsSemicolonRightAfterTheQuote) {
  const struct {
    const char* text;
    bool ok;
    const char* value;
  } cases[] = {{"\"tex.png\";", true, "tex.png"},
               {"  \"with space.png\";", true, "with space.png"},
               {"\"tex.png\" ;", false, "tex.png"},
               {"tex.png;", false, ""},
               {"\"never closed", false, "never closed"},
               {"\"closed at the end\"", false, "closed at the end"}};
  // Success needs ";" right after the closing quote; on failure the value keeps what lay between
  // the quotes, or up to the end when never closed, and stays empty without an opening quote.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    XLoaderHarness harness;
    ASSERT_TRUE(openImage(&harness, xText(c.text)));
    core::stringc value;
    EXPECT_EQ(harness.loader->getNextTokenAsString(value), c.ok);
    EXPECT_EQ(std::string(value.c_str()), c.value);
  }
}

TEST(XSeparators, AFailedSemicolonTestHandsTheTokenBack) {
  XLoaderHarness harness;
  ASSERT_TRUE(openImage(&harness, xText(";}; x")));
  // For ";}; x": ";" passes; "}" fails and is handed back, so checkForClosingBrace finds it;
  // checkForTwoSemicolons takes ";", meets "x", fails and hands x back for getNextToken.
  EXPECT_TRUE(harness.loader->checkForOneSemicolon());
  EXPECT_FALSE(harness.loader->checkForOneSemicolon());
  EXPECT_TRUE(harness.loader->checkForClosingBrace());
  EXPECT_FALSE(harness.loader->checkForTwoSemicolons());  // ";" then "x"
  EXPECT_EQ(std::string(harness.loader->getNextToken().str().c_str()), "x");

  XLoaderHarness binary;
  ASSERT_TRUE(openImage(&binary, xBinary("}")));
  // In binary the semicolon checks succeed without taking a token, so the "}" is still there for
  // checkForClosingBrace.
  EXPECT_TRUE(binary.loader->checkForOneSemicolon());  // binary files have no separators
  EXPECT_TRUE(binary.loader->checkForTwoSemicolons());
  EXPECT_TRUE(binary.loader->checkForClosingBrace());
}

// On purpose: "in animation" for any unknown object, as the engine's own .x loader says it.
TEST(XObjects, UnknownObjectsAndTemplatesArePassedOver) {
  // A template, an object of unknown type "Odd" with a nested object and a reference, a stray "}"
  // at the top level, then a one-triangle Mesh: both encodings must still give that one buffer.
  const std::string body =
      "template Odd { <01234567-0000-0000-0000-000000000000> DWORD n; array FLOAT v[n]; }\n"
      "Odd named { 2; 1.0, 2.0;; Inner { {Ref} 3; } }\n"
      "}\n"
      "Mesh { 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }\n";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    XLoaderHarness harness;
    scene::ISkinnedMesh* mesh = harness.load(binary ? xBinary(body) : xText(body));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshBufferCount(), 1u);
    EXPECT_TRUE(harness.logger->has("Unknown data object in animation of .x file: Odd"));
    EXPECT_TRUE(harness.logger->has("} found in dataObject"));
    EXPECT_EQ(harness.logger->count("VOLQ Object: getNextToken reached end!!"), binary ? 1 : 0);
    mesh->drop();
  }
}

// Names in binary files may hold zero bytes; tokens must compare as the engine's strings
// did when every token was one, so that such names keep their meaning.
TEST(XTokens, CompareAsTheEnginesStringsDo) {
  const std::string tokens[] = {"Frame", "frame", "FRAME", "Fram", "Frames", std::string("Frame\0x", 7),
                                std::string("Fr\0me", 5), std::string("\0", 1), "", "}", "}}",
                                "texturefilename", "TEXTUREFILENAME", "TextureFilenam",
                                std::string("Texture\0ilename", 15), std::string("Texture\0ilenamex", 16)};
  const char* literals[] = {"Frame", "}", "", "TextureFilename", "Fr"};
  for (const std::string& text : tokens) {
    volq::XToken token;
    token.Text = text.data();
    token.Size = (u32)text.size();
    const core::stringc engines(text.data(), (u32)text.size());
    for (const char* literal : literals) {
      SCOPED_TRACE(std::string("'") + text + "' against '" + literal + "'");
      // Each operator must give exactly what core::stringc built from the same bytes and length
      // gives, for zero bytes inside, empty tokens and prefixes or extensions of the literals.
      EXPECT_EQ(token == literal, engines == literal);
      EXPECT_EQ(token != literal, engines != literal);
      EXPECT_EQ(token.equalsIgnoreCase(literal), engines.equals_ignore_case(literal));
    }
  }
}

// Every line counts toward a message's line, whatever passes over it: number lists, comments at
// their ends, blank lines, "#" lines; with LF, CR LF or CR line ends; and a later message
// counts on from an earlier one.
TEST(XMessages, NameTheLineOfTheFault) {
  const std::string keys =
      "xof 0303txt 0032\n"
      "Frame j {}\n"
      "AnimationSet { Animation {\n"
      "{ j }\n"
      "AnimationKey { 2; 2;\n"
      "0;3;1,0,0;, // line 6: the first key lacks its second semicolon\n"
      "\n"
      "# the second, two lines on\n"
      "5;3;2,0,0;, ;\n"
      "} } }\n";
  const std::string face =
      "xof 0303txt 0032\n"
      "# note\n"
      "\n"
      "Frame a {\n"
      " FrameTransformMatrix { 1,0,0,0, // rows\n"
      " 0,1,0,0,\n"
      " 0,0,1,0,\n"
      " 0,0,0,1;; }\n"
      " Mesh { 3;\n"
      " 0;0;0;, 1;0;0;, 0;1;0;;\n"
      " 1;\n"
      " 2; 0,1;;\n"
      "} }\n";
  // The same text with other line ends.
  const auto ended = [](const std::string& text, const std::string& end) {
    std::string out;
    // Swapping each LF keeps the line count and changes only the ends, so CR alone must end a line
    // and CR LF must count once.
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  const struct {
    const char* name;
    std::string image;
    std::vector<std::string> lines;
  } cases[] = {
      {"keys, LF", keys, {"Line: 6", "Line: 9", "Line: 9"}},
      {"keys, CR LF", ended(keys, "\r\n"), {"Line: 6", "Line: 9", "Line: 9"}},
      {"face, LF", face, {"Line: 12"}},
      {"face, CR", ended(face, "\r"), {"Line: 12"}},
      {"face, CR LF", ended(face, "\r\n"), {"Line: 12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XLoaderHarness harness;
    scene::ISkinnedMesh* mesh = harness.load(c.image);
    ASSERT_NE(mesh, nullptr);
    mesh->drop();
    std::vector<std::string> lines;
    for (const std::string& m : harness.logger->messages)
      if (m.rfind("Line: ", 0) == 0) lines.push_back(m);
    EXPECT_EQ(lines, c.lines);
  }
}
