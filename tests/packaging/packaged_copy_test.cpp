// Packaged copies made by the real program and run as a user runs them: names that look like
// patterns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "demo_tree.h"
#include "packaging/embedded_demo.h"
#include "support/run_command.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace fs = std::filesystem;

namespace {

const std::string volq = std::string(VOLQ_BINARY_DIR) + "/volq";

struct Copy {
  std::string base;  // the demo's loose files
  std::string run;   // where out.exe lies and runs
  std::string temp;  // its $TMPDIR
};

// Packages a demo tree with the real program; the copy runs windowed at 320 x 240.
Copy packagedCopy(const std::string& name, const DemoTreeNames& names = DemoTreeNames()) {
  Copy c{scratchDirectory(name + "_demo"), scratchDirectory(name + "_run"), scratchDirectory(name + "_tmp")};
  std::string description = writeDemoTree(c.base, names);
  CommandResult packed = runCommand("cd " + c.run + " && " + volq + " -demoexe out.exe '" + description + "' 2>&1");
  EXPECT_EQ(packed.status, 255) << packed.output;
  EXPECT_TRUE(hasDemoResources((c.run + "/out.exe").c_str())) << packed.output;
  writeTextFile(c.run + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  return c;
}

// Starts the copy with its own $TMPDIR and the given environment; output goes to `log`.
pid_t startCopy(const Copy& c, const std::string& log, std::vector<std::string> environment = {}) {
  environment.push_back("TMPDIR=" + c.temp);
  if (environment.size() == 1) environment.push_back("SDL_AUDIODRIVER=dummy");
  return startProgram({c.run + "/out.exe"}, c.run, environment, c.run + "/" + log);
}

// No message of a failed step in what the copy wrote.
void expectNoFailure(const std::string& output) {
  for (const char* failure : {"Resources don't exist", "Fail", "err="})
    EXPECT_EQ(output.find(failure), std::string::npos) << output;
}

TEST(PackagedCopy, NamesThatLookLikePatternsArePackedAndPlayed) {
  DemoTreeNames names;
  names.description = "d[1].demo.ini";
  names.scenes = "sc\"en es[1]*?\xC3\xA9";
  Copy c = packagedCopy("copy_literal", names);
  writeTextFile(c.base + "/d1.demo.ini", "[part]\n");  // what "d[1].demo.ini" as a pattern would take

  CommandResult listing = runCommand("cabextract -l " + c.run + "/tmp_demo_data.cab");
  ASSERT_EQ(listing.status, 0) << listing.output;
  for (const std::string& name : {names.scenes + "/a.volq", names.scenes + "/square.layer1.x", names.scenes + "/Tex.JPG",
                                  std::string("d[1].demo.ini")})
    EXPECT_NE(listing.output.find("| " + name + "\n"), std::string::npos) << name << listing.output;
  EXPECT_EQ(listing.output.find("d1.demo.ini"), std::string::npos);

  REQUIRE_DISPLAY();
  pid_t pid = startCopy(c, "play.txt");
  EXPECT_EQ(waitProgram(pid), 0);
  expectNoFailure(readFile(c.run + "/play.txt"));
  EXPECT_TRUE(fs::is_empty(c.temp));
}

}  // namespace
