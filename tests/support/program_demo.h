// program_demo: tiny demos that tests play through the real program: a 320 x 240 window and
// one part whose scene "scenes/s.volq" is built from an IFF description, beside the glowing
// square mesh "scenes/square.layer1.x".
//
//   ASSERT_TRUE(writeOnePartDemo(dir, description, 1000, &error)) << error;
//   ProgramRun run = runProgram({volqPath(), "d.demo.ini"}, dir, 60);
#pragma once

#include <string>

// Writes the demo "d.demo.ini" into `dir`, its one part lasting `partMs`; false with `error`
// when the description does not build.
bool writeOnePartDemo(const std::string& dir, const std::string& sceneDescription, int partMs, std::string* error);
