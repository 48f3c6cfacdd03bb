// Music files that would crash, hang or exhaust the program, named by a demo and played by the
// real program: a tiny file that crashes SDL2_mixer's decoder, files of zero channels, a named
// pipe and a link to a device, a sparse file of 8 GB. The program plays the demo to its end,
// with the same timeline, its memory far from the machine's; the ones it refuses or whose
// decoder dies are named in a message.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "support/program_demo.h"
#include "support/run_program.h"
#include "support/test_paths.h"
#include "support/window_harness.h"

namespace {

// A 44-byte WAV header of `channels` channels at 44100 Hz and 16 bits, with 8 bytes of sound.
std::string wavOfChannels(uint16_t channels) {
  auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back((char)(v >> (8 * i)));
    return out;
  };
  return "RIFF" + le(44, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(channels, 2) + le(44100, 4) + le(0, 4) +
         le(0, 2) + le(16, 2) + "data" + le(8, 4) + std::string(8, '\0');
}

// An AIFF of `channels` channels: a COMM chunk (44100 Hz as an 80-bit float, 16 bits) and a
// sound chunk of 8 zero bytes.
std::string aiffOfChannels(uint16_t channels) {
  auto be = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back((char)(v >> (8 * i)));
    return out;
  };
  const std::string comm = be(channels, 2) + be(4, 4) + be(16, 2) + std::string("\x40\x0e\xac\x44\0\0\0\0\0\0", 10);
  const std::string ssnd = be(0, 4) + be(0, 4) + std::string(8, '\0');
  const std::string body = "AIFFCOMM" + be((uint32_t)comm.size(), 4) + comm + "SSND" + be((uint32_t)ssnd.size(), 4) + ssnd;
  return "FORM" + be((uint32_t)body.size(), 4) + body;
}

// 34 bytes: an ID3 tag whose album name claims 256 MiB; SDL2_mixer's tag reader copies that
// much from the few bytes there are.
std::string crashingId3() { return std::string("ID3\x04\0\0\0\0\0\x0eTALB\x7f\x7f\x7f\x7f\0\0\0album of a tu", 34); }

struct HostileMusic {
  const char* name;
  const char* file;                                     // in the demo's music directory
  std::function<void(const std::string& path)> make;  // makes the file at `path`
  const char* reason;  // what the message says after the file's name
};

void PrintTo(const HostileMusic& c, std::ostream* out) { *out << c.name; }

class HostileMusicProgram : public testing::TestWithParam<HostileMusic> {};

TEST_P(HostileMusicProgram, PlaysToTheEndWithAMessageWithinBoundedMemory) {
  REQUIRE_DISPLAY();
  const HostileMusic& c = GetParam();
  const std::string dir = scratchDirectory(std::string("hostile_music_") + c.name);
  std::string error;
  const std::string scene = "SCEN { NAME \"s\" FNAM \"s.lws\"\n"
                            "  PRPS { PROP int frameStart 0 PROP int frameEnd 30 PROP float framesPerSecond 30 }\n"
                            "  CHAN { NAME \"Camera\" TYPE 3 VALS { VRUN 31 0 } } }\n"
                            "CAME { NAME \"Camera\" PRPS { PROP fpair fovAngles 1 0.75 } }\n";
  ASSERT_TRUE(writeOnePartDemo(dir, scene, 1000, &error)) << error;
  // The one part names the music.
  writeTextFile(dir + "/d.demo.ini", std::string("[setup]\nmusicdirectory = music\n[part.one]\ntime = 0\nmusic = ") +
                                         c.file + "\ndirectory = scenes\nfilename = s.volq\n[part.end]\ntime = 1000\n");
  std::filesystem::create_directories(dir + "/music");
  c.make(dir + "/music/" + c.file);

  ProgramRun run = runProgram({volqPath(), "d.demo.ini"}, dir, 60);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::string message = "Could not load music 'music/" + std::string(c.file) + "': " + c.reason;
  EXPECT_EQ(occurrences(run.err, message), 1) << run.err;
  // The timeline went on as it would: half a second's rest after loading, then the part's second.
  EXPECT_GT(secondsAfterMessage(run, message), 1.4) << run.err;
  EXPECT_LT(run.peakBytes, 2ull << 30);
}

INSTANTIATE_TEST_SUITE_P(
    DecodersAndFiles, HostileMusicProgram,
    testing::Values(
        HostileMusic{"TagReaderCrash", "tune.mp3", [](const std::string& p) { writeTextFile(p, crashingId3()); },
                     "the music decoder crashed"},
        HostileMusic{"WavOfNoChannels", "tune.wav", [](const std::string& p) { writeTextFile(p, wavOfChannels(0)); },
                     "the music decoder crashed"},
        HostileMusic{"AiffOfNoChannels", "tune.aiff",
                     [](const std::string& p) { writeTextFile(p, aiffOfChannels(0)); }, "the music decoder crashed"},
        HostileMusic{"NamedPipe", "tune.mp3", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                     "it is not a plain file"},
        HostileMusic{"LinkToADevice", "tune.mid",
                     [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
                     "it is not a plain file"},
        HostileMusic{"SparseFileOf8GB", "tune.mod",
                     [](const std::string& p) {
                       writeTextFile(p, "");
                       ASSERT_EQ(truncate(p.c_str(), 8ll << 30), 0);
                     },
                     "the file is larger than 268435456 bytes"}),
    [](const testing::TestParamInfo<HostileMusic>& info) { return std::string(info.param.name); });

}  // namespace
