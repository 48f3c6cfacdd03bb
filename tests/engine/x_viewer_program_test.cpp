// The mesh viewer, the real program, on .x files: one whose shared frames would make the engine
// walk 2^27 paths is refused at once with a message naming it, while the same frames each named
// once load as before; a fault after lines that end in comments is reported on its own line.
#include <gtest/gtest.h>

#include <string>

#include "support/hostile_meshes.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

// The viewer on `name` in `dir`, in a small window, for at most `seconds`; its standard output
// (the engine's messages) line-buffered, so that a viewer ended at the limit keeps them.
ProgramRun viewMesh(const std::string& dir, const std::string& name, double seconds) {
  writeTextFile(dir + "/volq-setup.ini", "[Setup]\ndisplay = 320 240 32\nwindowed = 1\n");
  return runProgram({"stdbuf", "-oL", volqPath(), name}, dir, seconds);
}

}  // namespace

TEST(XViewerProgram, SharedFramesWhosePathsExplodeAreRefusedAtOnce) {
  REQUIRE_DISPLAY();
  const std::string dir = scratchDirectory("x_viewer_shared_frames");
  writeTextFile(dir + "/shared.x", xSharedFrameLevels(26, false));
  writeTextFile(dir + "/named_once.x", xSharedFrameLevels(26, true));

  // Before, the load alone took minutes, the viewer frozen under it.
  const ProgramRun refused = viewMesh(dir, "shared.x", 60);
  EXPECT_EQ(refused.exitStatus, 255) << refused.out << refused.err;
  EXPECT_LT(refused.seconds, 2.0);
  const size_t said = refused.out.find("Too many paths through the shared frames of x file\n");
  ASSERT_NE(said, std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("Could not load mesh, file format seems to be unsupported: " + dir + "/shared.x", said),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.err.find("Failed to load object shared.x"), std::string::npos) << refused.err;

  // The viewer shows it until the time limit ends it, without a word.
  const ProgramRun loaded = viewMesh(dir, "named_once.x", 3);
  EXPECT_TRUE(loaded.timedOut);
  EXPECT_EQ(loaded.out, "");
  EXPECT_EQ(loaded.err, "");
}

// A million frames side by side (14 MB): before, some hundred bytes of joint each, then a
// search for roots of 10^12 steps; now refused at the 16,385th.
TEST(XViewerProgram, AMillionFramesAreRefusedAtOnce) {
  REQUIRE_DISPLAY();
  const std::string dir = scratchDirectory("x_viewer_million_frames");
  writeTextFile(dir + "/frames.x", xFramesNamedOnce(1000000));
  const ProgramRun run = viewMesh(dir, "frames.x", 60);
  EXPECT_EQ(run.exitStatus, 255) << run.out << run.err;
  EXPECT_LT(run.seconds, 2.0);
  EXPECT_NE(run.out.find("Too many frames in x file\nLine: 16386\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Failed to load object frames.x"), std::string::npos) << run.err;
  EXPECT_LT(run.peakBytes, 300ull << 20);  // 110 MB here; the joints alone took 650 MB before
}

// Lines that end in "//" comments inside number lists, with LF and with CR LF line ends: the
// message names the line of the face with two corners.
TEST(XViewerProgram, AFaultIsReportedOnItsOwnLine) {
  REQUIRE_DISPLAY();
  const std::string dir = scratchDirectory("x_viewer_fault_line");
  const std::string body =
      "xof 0303txt 0032\n"
      "Mesh {\n"
      " 3; // vertices\n"
      " 0.0;0.0;0.0;, // first\n"
      " 1.0;0.0;0.0;, 0.0;1.0;0.0;; // the others\n"
      " 1; 2;0,1;;\n"
      "}\n";
  std::string crlf;
  for (char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeTextFile(dir + "/lf.x", body);
  writeTextFile(dir + "/crlf.x", crlf);
  for (const char* name : {"lf.x", "crlf.x"}) {
    SCOPED_TRACE(name);
    const ProgramRun run = viewMesh(dir, name, 3);
    EXPECT_NE(run.out.find("Invalid face count (<3) found in Mesh x file reader.\nLine: 6\n"), std::string::npos)
        << run.out;
  }
}
