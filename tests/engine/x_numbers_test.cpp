// Text .x numbers: floats bit for bit as the engine's core::fast_atof_move reads them (value and
// where the reading stops), integers by their rule against hand-worked values and strtoul, and
// no reading past the end of the data.
#include <gtest/gtest.h>

#include <irrlicht/irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/x_numbers.h"

namespace {

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Number texts of every shape the engine's reader knows: signs, digit runs short and long
// (past nine digits and past its float safety bound), decimals past its table, exponents
// signed, huge and cut, and what follows a number.
std::vector<std::string> floatTexts() {
  std::vector<std::string> texts = {
      "0", "-0", "+0", "1", "-1", "7.", ".5", "-.25", "0.000000", "1.000000", "-0.707107", "0.707107;",
      "123.456,", "3.14159265358979", "12345678", "123456789", "1234567890", "4294967295", "99999999999",
      "429496719", "429496720", "4294967296.5", "1e10", "1.5e-3", "2E+4", "-3.25e2;", "1e", "1e-", "1e+",
      "5e99999999999", "5e-99999999999", "1e39", "1e-46", "0.12345678901234567890", "1.00000000000000001",
      "999999999999999999999999999999999999999.5", "-", "+", ".", "-.", "abc", "", "12.34.56", "1,2",
      "00000000001.5", "0.10000000149", "340282346638528859811704183484516925440.0", "16777217.0",
      "5.123456e2", "5.1234567", "5.123456.5", "5.1234a;", "5.12345", "-9.999999", "5..23456"};
  std::mt19937 random(7);
  char text[64];
  for (int i = 0; i < 4000; ++i) {
    const double value = (double(random()) / random.max() - 0.5) * std::pow(10.0, int(random() % 12) - 4);
    const char* formats[] = {"%.6f", "%.9g", "%.3e"};
    std::snprintf(text, sizeof text, formats[i % 3], value);
    texts.push_back(text);
  }
  return texts;
}

}  // namespace

TEST(XNumberText, FloatsAreTheEnginesBitForBit) {
  // Alone, and followed by more of a list, so that the readers that look at 16 bytes at once
  // have them.
  std::vector<std::string> texts;
  for (const std::string& text : floatTexts()) {
    texts.push_back(text);
    texts.push_back(text + ";,\n 1.250000;");
    texts.push_back(text + "e1234567890123456");
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The engine's reader needs a terminator; ours is told where the data ends.
    float engine;
    const char* engineStop = irr::core::fast_atof_move(text.c_str(), engine);
    float ours;
    const char* oursStop = volq::readXFloat(text.c_str(), text.c_str() + text.size(), &ours);
    EXPECT_TRUE(sameBits(ours, engine)) << ours << " vs " << engine;
    EXPECT_EQ(oursStop - text.c_str(), engineStop - text.c_str());
  }
}

TEST(XNumberText, IntegersStopGrowingAt2147483647) {
  const struct {
    const char* text;
    uint32_t value;
    int used;
  } cases[] = {
      {"0", 0, 1},
      {"7;", 7, 1},
      {"+7", 7, 2},
      {"-5", 4294967291u, 2},
      {"007,", 7, 3},
      {"12345678", 12345678, 8},
      {"123456789;", 123456789, 9},
      {"2147483647", 2147483647, 10},
      {"2147483648", 2147483647, 10},
      {"-2147483648", 2147483649u, 11},
      {"99999999999", 2147483647, 10},  // the last 9 is left for the next number
      {"1234567890123", 2147483647, 11},  // 1234567890 still fits; the 11th digit passes
      {"-", 0, 1},
      {"x", 0, 0},
  };
  // Alone, and followed by more of a list (the reader looks at eight bytes at once when it can).
  for (const char* after : {"", ";,\n 12345678"}) {
    for (const auto& c : cases) {
      const std::string text = c.text + std::string(after);
      SCOPED_TRACE(text);
      uint32_t value = 12345;
      const char* stop = volq::readXInt(text.c_str(), text.c_str() + text.size(), &value);
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(stop - text.c_str(), c.used);
    }
  }
  // Numbers of one to nine digits read as strtoul reads them, whatever follows: more digits
  // past the end of the data, or separators and more numbers inside it.
  std::mt19937 random(3);
  for (int i = 0; i < 20000; ++i) {
    const std::string digits = std::to_string(random() % (1u + random() % 999999999u));
    const std::string text = digits + std::string(i % 2 ? ";,\n3 45678901" : "0123456789abcdef").substr(0, random() % 14);
    const size_t end = i % 2 ? text.size() : digits.size();
    uint32_t value;
    const char* stop = volq::readXInt(text.c_str(), text.c_str() + end, &value);
    ASSERT_EQ(value, std::strtoul(digits.c_str(), nullptr, 10)) << text;
    ASSERT_EQ(size_t(stop - text.c_str()), digits.size()) << text;
  }
}

// A number that runs to the end of the data stops there, with the value of what is inside:
// the bytes after the end (here more digits) are never read.
TEST(XNumberText, NumbersStopAtTheEndOfTheData) {
  const std::string text = "12345678901234567890.5e3";
  for (size_t length = 0; length <= text.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string inside = text.substr(0, length);
    float engine, ours;
    const char* engineStop = irr::core::fast_atof_move(inside.c_str(), engine);
    EXPECT_EQ(volq::readXFloat(text.c_str(), text.c_str() + length, &ours) - text.c_str(), engineStop - inside.c_str());
    EXPECT_TRUE(sameBits(ours, engine));
    uint32_t value;
    // 1234567890 still fits; the 11th digit passes 2147483647 and ends the integer.
    EXPECT_EQ(volq::readXInt(text.c_str(), text.c_str() + length, &value) - text.c_str(),
              std::ptrdiff_t(std::min<size_t>(length, 11)));
    EXPECT_EQ(value, length > 10 ? 2147483647u : length == 0 ? 0u : uint32_t(std::stoul(inside)));
  }
}

// The search for a number passes over separators, words and comments, and stops at the end.
TEST(XNumberText, TheSearchPassesOverSeparatorsWordsAndComments) {
  const struct {
    std::string text;
    size_t at;
  } cases[] = {{";,\n 12", 4},  {"word;-3", 5},   {"// 12 3\n.5", 8}, {"# 9\r\n7", 5},
               {"/x/1", 3},        {";;;;", 4},        {"// no line end", 14}, {"", 0},
               {";7", 1},          {",-2", 1},         {";.5", 1},         {";#1\n2", 4},
               {",/1", 2},         {";", 1},           {"x", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(size_t(volq::skipToXNumber(c.text.c_str(), c.text.c_str() + c.text.size()) - c.text.c_str()), c.at);
  }
}

// Every number d.dddddd, the form exporters mostly write, which the reader takes in one step:
// each the engine's bit for bit, and as its header says against the correctly rounded strtof:
// 573176 of the 10^7 differ, each by one unit in the last place.
TEST(XNumberText, EveryNumberOfSixDecimalsIsTheEnginesAndWithinOneUlpOfStrtof) {
  char text[32];
  int notTheEngines = 0, differ = 0, byMore = 0;
  for (int whole = 0; whole < 10; ++whole) {
    for (int fraction = 0; fraction < 1000000; ++fraction) {
      const int length = std::snprintf(text, sizeof text, "%d.%06d;,\n 1.250000;", whole, fraction);
      float ours;
      volq::readXFloat(text, text + length, &ours);
      const float engine = irr::core::fast_atof(text);
      const float rounded = std::strtof(text, nullptr);
      notTheEngines += !sameBits(ours, engine);
      if (sameBits(ours, rounded)) continue;
      ++differ;
      byMore += std::nextafter(rounded, ours) != ours;
    }
  }
  EXPECT_EQ(notTheEngines, 0);
  EXPECT_EQ(differ, 573176);
  EXPECT_EQ(byMore, 0);
}
