// Reading ".demo.ini" files: keys, defaults, limits and failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/message_output.h"
#include "player/demo_script.h"
#include "support/test_paths.h"

namespace {

// Pairs a freshly allocated script with loadDemoScript's result; `result` is set only by load.
struct Loaded {
  std::unique_ptr<DemoScript> script{new DemoScript};
  int result;
};

// Writes `text` to a scratch folder named after `name` and parses it, returning the script and the
// result together.
Loaded load(const std::string& name, const std::string& text) {
  std::string path = writeTextFile(scratchDirectory("demo_script_" + name) + "/t.demo.ini", text);
  Loaded l;
  l.result = loadDemoScript(l.script.get(), path.c_str());
  return l;
}

TEST(DemoScript, SetupAndPartDefaults) {
  // Only sections whose names contain "part" become parts, in file order, so "setup" is not one
  // and "departure" is. Text after ";" is dropped from a value.
  Loaded l = load("defaults",
                  "[setup]\nmusicdirectory = Music\nshadersdirectory = fx\n"
                  "[part1]\n"
                  "[Part.Two]\ntime = 0x10\ntimereset = 1\nmusic = a.mp3\ndirectory = scenes\n"
                  "filename = s.volq ; comment\ncamerarange = 5\nreuseobjects = 1\nflushobjects = 010\n"
                  "[departure]\ntime = 3000\n");
  ASSERT_EQ(l.result, 0);
  const DemoScript& s = *l.script;
  EXPECT_STREQ(s.musicdirectory, "Music");
  EXPECT_STREQ(s.shadersdirectory, "fx");
  ASSERT_EQ(s.partCount, 3);

  const DemoPart& empty = s.parts[0];
  // A part without keys gets time -1, an empty music and file name, a 0.01 to 3000 camera range,
  // and no extras or faders.
  EXPECT_EQ(empty.time, -1);
  EXPECT_EQ(empty.timebase, -1);
  EXPECT_STREQ(empty.music, "");
  EXPECT_STREQ(empty.filename, "");
  EXPECT_FLOAT_EQ(empty.near, 0.01f);
  EXPECT_FLOAT_EQ(empty.far, 3000.0f);
  EXPECT_EQ(empty.extraCount, 0);
  EXPECT_EQ(empty.faderCount, 0);

  const DemoPart& two = s.parts[1];
  // Numbers are read with their prefix, so "0x10" gives 16 and "010" gives 8.
  EXPECT_EQ(two.time, 16);
  EXPECT_EQ(two.timereset, 1);
  // timebase follows time, except with timereset set: 16 then gives 0, while "departure" keeps
  // 3000.
  EXPECT_EQ(two.timebase, 0);
  EXPECT_STREQ(two.music, "a.mp3");
  EXPECT_STREQ(two.directory, "scenes");
  EXPECT_STREQ(two.filename, "s.volq");
  // A camerarange with one number sets near to 5 and far to 0.
  EXPECT_FLOAT_EQ(two.near, 5.0f);
  EXPECT_FLOAT_EQ(two.far, 0.0f);
  EXPECT_EQ(two.reuseobjects, 1);
  EXPECT_EQ(two.flushobjects, 8);

  EXPECT_EQ(s.parts[2].time, 3000);  // "departure" contains "part"
  EXPECT_EQ(s.parts[2].timebase, 3000);
}

// Extras are keyed extra.N. Only entries with a file name count; they are packed in index order,
// with at most fifteen kept.
TEST(DemoScript, Extras) {
  std::string text = "[part]\n";
  // Extras 0 and 3 (a gap), 5 with a directory only, then 6..19 to go past 15, and 20 and 25.
  auto extra = [&](int n, bool withFile) {
    text += "extra." + std::to_string(n) + ".directory = d" + std::to_string(n) + "\n";
    if (withFile) text += "extra." + std::to_string(n) + ".filename = f" + std::to_string(n) + ".volq\n";
  };
  extra(0, true);
  text += "extra.0.time = 100\nextra.0.length = 200\nextra.0.reuseobjects = 1\nextra.0.flushobjects = 1\n";
  extra(3, true);
  extra(5, false);
  for (int n = 6; n <= 19; n++) extra(n, true);
  extra(20, true);
  extra(25, true);
  Loaded l = load("extras", text);
  ASSERT_EQ(l.result, 0);
  const DemoPart& p = l.script->parts[0];
  // 0 and 3, then 6..18 (thirteen), make fifteen. So 19, 20 and 25 are dropped, and 5 is skipped
  // for lacking a file name.
  ASSERT_EQ(p.extraCount, 15);
  EXPECT_STREQ(p.extras[0].directory, "d0");
  EXPECT_STREQ(p.extras[0].filename, "f0.volq");
  EXPECT_EQ(p.extras[0].time, 100);
  EXPECT_EQ(p.extras[0].length, 200);
  EXPECT_EQ(p.extras[0].reuseobjects, 1);
  EXPECT_EQ(p.extras[0].flushobjects, 1);
  EXPECT_STREQ(p.extras[1].directory, "d3");
  // Missing time and length default to 0.
  EXPECT_EQ(p.extras[1].time, 0);
  EXPECT_EQ(p.extras[1].length, 0);
  EXPECT_STREQ(p.extras[2].directory, "d6");     // 5 has no file name
  EXPECT_STREQ(p.extras[14].directory, "d18");  // the sixteenth (19) is ignored
}

TEST(DemoScript, Faders) {
  // Six fader entries are given. Index 1 (time -1) is dropped, and index 19 is kept while index 20
  // is not, which leaves four, packed in index order.
  Loaded l = load("faders",
                  "[part]\n"
                  "fader.0.time = 0\nfader.0.color = 0xFFFFFF\nfader.0.fadein = 0\n"
                  "fader.1.time = -1\nfader.1.color = 0x123456\n"
                  "fader.2.time = 500\nfader.2.length = 2000\nfader.2.fadelength = 250\n"
                  "fader.2.fadein = -1\nfader.2.fadeout = 1\n"
                  "fader.7.time = 900\nfader.7.fadein = yes\n"
                  "fader.19.time = 1\n"
                  "fader.20.time = 2\n");
  ASSERT_EQ(l.result, 0);
  const DemoPart& p = l.script->parts[0];
  ASSERT_EQ(p.faderCount, 4);
  EXPECT_EQ(p.faders[0].time, 0);
  EXPECT_EQ(p.faders[0].colour, 0xFFFFFFu);
  EXPECT_EQ(p.faders[0].fadeOut, 0);
  // Missing length and fadelength default to 1000, and a missing color to 0.
  EXPECT_EQ(p.faders[0].length, 1000);
  EXPECT_EQ(p.faders[0].fadelength, 1000);
  EXPECT_EQ(p.faders[1].time, 500);
  EXPECT_EQ(p.faders[1].length, 2000);
  EXPECT_EQ(p.faders[1].fadelength, 250);
  // fadein -1 makes it a fade out.
  EXPECT_EQ(p.faders[1].fadeOut, 1);
  EXPECT_EQ(p.faders[1].colour, 0u);
  EXPECT_EQ(p.faders[2].time, 900);
  EXPECT_EQ(p.faders[2].fadeOut, 0);  // any value but -1 fades in
  EXPECT_EQ(p.faders[3].time, 1);
  EXPECT_EQ(p.faders[3].fadeOut, 1);  // no fadein key
}

// A null path fails with a message, and partCount is cleared to 0 even though it was preset to 99.
TEST(DemoScript, Failures) {
  auto script = std::make_unique<DemoScript>();
  script->partCount = 99;
  EXPECT_EQ(loadDemoScript(script.get(), nullptr), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Fail to load (null)\n");
  EXPECT_EQ(script->partCount, 0);

  // A file that cannot be read is reported as an ini parse failure.
  EXPECT_EQ(loadDemoScript(script.get(), "/nonexistent/x.demo.ini"), -1);
  EXPECT_STREQ(lastMessageBoxText(), "Fail to parse ini\n");

  // A description with only a setup section loads no parts, and that is a failure.
  Loaded l = load("noparts", "[setup]\nmusicdirectory = m\n");
  EXPECT_EQ(l.result, -1);
  EXPECT_STREQ(lastMessageBoxText(), "No parts!\n");
}

TEST(DemoScript, BadLineIsReportedAndThePartsStillLoad) {
  std::string dir = scratchDirectory("demo_script_badline");
  std::string path = writeTextFile(dir + "/t.demo.ini",
                                   "[setup]\nmusicdirectory = music\n[part.one]\ntime = 100\nthis line has no equals\n"
                                   "filename = one.volq\n[part.end]\ntime = 500\n");
  std::unique_ptr<DemoScript> script(new DemoScript);
  testing::internal::CaptureStderr();
  ASSERT_EQ(loadDemoScript(script.get(), path.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "iniparser: syntax error in " + path + " (5):\n-> this line has no equals\n");
  EXPECT_STREQ(script->musicdirectory, "music");
  ASSERT_EQ(script->partCount, 2);
  EXPECT_EQ(script->parts[0].time, 100);
  EXPECT_STREQ(script->parts[0].filename, "one.volq");
  EXPECT_EQ(script->parts[1].time, 500);
}

// Sections named like keys are entries without a value: neither parts nor values of a part.
TEST(DemoScript, SectionsNamedLikeKeysAreNoValues) {
  Loaded l = load("sectionkeys",
                  "[part1]\n[part1:time]\n[part1:music]\n[part1:camerarange]\n"
                  "[part1:extra.0.directory]\n[part1:extra.0.filename]\n[part1:fader.0.time]\n");
  ASSERT_EQ(l.result, 0);
  ASSERT_EQ(l.script->partCount, 1);
  const DemoPart& p = l.script->parts[0];
  EXPECT_EQ(p.time, -1);
  EXPECT_STREQ(p.music, "");
  EXPECT_FLOAT_EQ(p.far, 3000.0f);
  EXPECT_EQ(p.extraCount, 0);
  EXPECT_EQ(p.faderCount, 0);
}

// The music folder name is 300 characters long, and there are 71 part sections: 70 numbered and
// one with a long name.
TEST(DemoScript, OverLimitInput) {
  std::string text = "[setup]\nmusicdirectory = " + std::string(300, 'm') + "\n";
  for (int i = 0; i < 70; i++) text += "[part" + std::to_string(i) + "]\ntime = " + std::to_string(i) + "\n";
  std::string longSection = "part_" + std::string(100, 'x');
  text += "[" + longSection + "]\ntime = 1\n";
  Loaded l = load("overlimit", text);
  ASSERT_EQ(l.result, 0);
  // Only the first 64 part sections, in file order, are kept, so the other 7, the long-named one
  // among them, are ignored and counted in the message.
  EXPECT_EQ(l.script->partCount, MAX_DEMO_PARTS);
  EXPECT_EQ(l.script->parts[63].time, 63);
  EXPECT_STREQ(lastMessageBoxText(), "The demo has more than 64 parts: 7 part sections were ignored\n");
  // The over-long folder name is cut to fit DEMO_NAME_SIZE, terminator included.
  EXPECT_EQ(strlen(l.script->musicdirectory), DEMO_NAME_SIZE - 1u);

  // A section name that makes keys longer than 63 characters still reads its own keys.
  Loaded longKeys = load("longkeys", "[" + longSection + "]\ntime = 42\nfader.3.time = 7\n");
  ASSERT_EQ(longKeys.result, 0);
  EXPECT_EQ(longKeys.script->parts[0].time, 42);
  EXPECT_EQ(longKeys.script->parts[0].faders[0].time, 7);
}

}  // namespace
