// Fuzz target: arbitrary bytes as a demo's music file, loaded as the program loads music: read
// once, decoded by SDL2_mixer's decoders in a worker of the contained service (whose crashes,
// hangs and exhaustion are messages, not findings), the sound taken back, wrapped in the
// program's own WAV header and played by the music stream. The first byte picks the file's
// extension, and with it the decoder SDL2_mixer tries first.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "contained/contained_sound.h"
#include "platform/audio_track.h"
#include "scratch_files.h"

namespace {

const char* const kNames[] = {"m.mp3", "m.ogg", "m.flac", "m.wav", "m.mod", "m.mid", "m.opus", "m.xm",
                              "m.aiff", "m.s3m", "m.it", "m.voc", "m.bin", "m",     "m.MP3", "m.kar"};

std::string directory;

}  // namespace

// A header may claim any size, and the decoders allocate it. One allocation of more than
// 2000 MB fails (below the fuzzer's own 2048 MB limit, which would end the decoding worker as
// a finding of its own before its memory limit does).
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=2000"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  directory = startScratchDirectory("music");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  holdMusicDevice();  // for the whole run, as a demo's tracks hold it
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || !audioDeviceIsOpen()) return 0;
  const std::string path = directory + "/" + kNames[data[0] % 16];
  writeScratchFile(path, data + 1, size - 1);
  char why[AUDIO_TRACK_WHY_SIZE];
  if (AudioTrack* track = loadAudioTrack(path.c_str(), why, sizeof why)) {
    playAudioTrackOnce(track);
    audioTrackSeconds(track);
    freeAudioTrack(track);
  }
  remove(path.c_str());
  return 0;
}
