// audio_track: SDL2_mixer's single music stream and the shared audio device in the program;
// SDL2_mixer's decoders playing into memory through the disk audio driver, for a process of
// their own.
#include "platform/audio_track.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/message_output.h"

// What the program asks of the audio device.
static const int kDeviceFrequency = AUDIO_DEVICE_FREQUENCY;
static const int kDeviceChannels = AUDIO_DEVICE_CHANNELS;

static int holders;
static bool deviceOpen;
static bool deviceRefused;  // would not open; asked again once no holder is left

static void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// libasound writes each step of a failed device search to standard error through its own
// handler (eight lines on a machine without sound). SDL loads it by this name when it tries
// ALSA; the handler is set in that same library first, and the library stays loaded.
static void quietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(silentAlsaError);
}

// Says once, in one line, why the demo is silent.
static void reportNoSound(const char* why) {
  char text[512];
  snprintf(text, sizeof text, "No sound: the audio device could not be opened (%s); the demo plays silently.", why);
  showMessageBox(text);
}

// Without audio, the tracks of one demo do not each wait for the device to be refused again.
void holdAudioDevice() {
  holders++;
  if (deviceOpen || deviceRefused) return;
  deviceRefused = true;
  quietAlsa();
  // SDL would take SIGINT and SIGTERM for a quit event that nothing here reads: Ctrl+C would
  // not end a demo until its end. The signals stay the program's own (stop_signals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reportNoSound(SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(kDeviceFrequency, MIX_DEFAULT_FORMAT, kDeviceChannels, 2048) != 0) {
    reportNoSound(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  deviceRefused = false;
  deviceOpen = true;
}

void releaseAudioDevice() {
  if (holders > 0) holders--;
  if (holders > 0) return;
  deviceRefused = false;
  if (!deviceOpen) return;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  deviceOpen = false;
}

int audioDeviceHolders() { return holders; }

int audioDeviceIsOpen() { return deviceOpen ? 1 : 0; }

namespace {

// The decoder SDL2_mixer's file loader picks by a file's extension; MUS_NONE leaves the choice
// to the file's first bytes.
Mix_MusicType typeForName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return MUS_NONE;
  const char* extension = name.c_str() + dot + 1;
  struct Known {
    const char* extension;
    Mix_MusicType type;
  };
  static const Known kKnown[] = {
      {"WAV", MUS_WAV},  {"MID", MUS_MID},  {"MIDI", MUS_MID}, {"KAR", MUS_MID},  {"OGG", MUS_OGG},
      {"OPUS", MUS_OPUS}, {"FLAC", MUS_FLAC}, {"MPG", MUS_MP3}, {"MPEG", MUS_MP3}, {"MP3", MUS_MP3},
      {"MAD", MUS_MP3},  {"669", MUS_MOD},  {"AMF", MUS_MOD}, {"AMS", MUS_MOD},  {"DBM", MUS_MOD},
      {"DSM", MUS_MOD},  {"FAR", MUS_MOD},  {"IT", MUS_MOD},  {"MED", MUS_MOD},  {"MDL", MUS_MOD},
      {"MOD", MUS_MOD},  {"MOL", MUS_MOD},  {"MTM", MUS_MOD}, {"NST", MUS_MOD},  {"OKT", MUS_MOD},
      {"PTM", MUS_MOD},  {"S3M", MUS_MOD},  {"STM", MUS_MOD}, {"ULT", MUS_MOD},  {"UMX", MUS_MOD},
      {"WOW", MUS_MOD},  {"XM", MUS_MOD},
  };
  for (const Known& known : kKnown)
    if (strcasecmp(extension, known.extension) == 0) return known.type;
  return MUS_NONE;
}

// What the worker's mixer plays, taken from the moment the track starts to the end of the
// mix in which it ends.
struct Capture {
  int fd = -1;
  uint64_t written = 0;
  uint64_t max = 0;
  std::atomic<bool> finished{false};
  std::atomic<bool> done{false};
  std::atomic<bool> tooLong{false};
};
Capture capture;

void SDLCALL onMusicFinished() { capture.finished = true; }

bool writeAll(int fd, const Uint8* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= (size_t)n;
  }
  return true;
}

// Called after each mix: the music plays in it, or it ended in it.
void SDLCALL captureMix(void*, Uint8* stream, int length) {
  if (capture.done) return;
  const bool finished = capture.finished;
  if (Mix_PlayingMusic() || finished) {
    if (capture.written + (uint64_t)length > capture.max) {
      capture.tooLong = true;
      capture.done = true;
      return;
    }
    if (!writeAll(capture.fd, stream, (size_t)length)) {
      capture.tooLong = true;  // no room: as good as endless
      capture.done = true;
      return;
    }
    capture.written += (uint64_t)length;
  }
  if (finished) capture.done = true;
}

void SDLCALL quietLog(void*, int, SDL_LogPriority, const char*) {}

// Plays `music` once through the open device into `out`, after room for a WAV header.
void playIntoMemory(Mix_Music* music, uint64_t max, int out) {
  capture.fd = out;
  capture.written = 0;
  capture.max = max;
  capture.finished = capture.done = capture.tooLong = false;
  const Uint8 header[AUDIO_WAV_HEADER_BYTES] = {};
  if (capture.fd < 0 || !writeAll(capture.fd, header, sizeof header)) {
    capture.tooLong = true;
    return;
  }
  Mix_HookMusicFinished(onMusicFinished);
  Mix_SetPostMix(captureMix, nullptr);
  if (Mix_PlayMusic(music, 0) == 0)
    while (!capture.done) SDL_Delay(1);
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HookMusicFinished(nullptr);
  Mix_HaltMusic();
}

}  // namespace

int decodeMusicInto(int fileFd, const char* name, int frequency, int channels, uint64_t maxBytes, int out,
                    uint64_t* written) {
  int status = MUSIC_NOT_DECODED;
  *written = 0;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  SDL_LogSetOutputFunction(quietLog, nullptr);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return status;
  Mix_Init(MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID | MIX_INIT_OPUS);
  if (Mix_OpenAudioDevice(frequency, AUDIO_S16LSB, channels, 2048, nullptr, 0) != 0) return status;
  // Read as a file, as SDL2_mixer reads one named to it.
  char file[64];
  snprintf(file, sizeof file, "/proc/self/fd/%d", fileFd);
  SDL_RWops* bytes = fileFd >= 0 ? SDL_RWFromFile(file, "rb") : nullptr;
  Mix_Music* music = bytes ? Mix_LoadMUSType_RW(bytes, typeForName(name), SDL_TRUE) : nullptr;
  if (!music) return status;
  playIntoMemory(music, maxBytes, out);
  Mix_FreeMusic(music);
  *written = capture.written;
  capture.fd = -1;
  return capture.tooLong ? MUSIC_TOO_LONG : MUSIC_DECODED;
}

namespace {

void put16(char* at, uint32_t value) {
  at[0] = (char)value;
  at[1] = (char)(value >> 8);
}

void put32(char* at, uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

}  // namespace

void writeWavHeader(char* wav, uint64_t size, uint32_t frequency, uint32_t channels) {
  memcpy(wav, "RIFF", 4);
  put32(wav + 4, (uint32_t)(size - 8));
  memcpy(wav + 8, "WAVEfmt ", 8);
  put32(wav + 16, 16);
  put16(wav + 20, 1);  // PCM
  put16(wav + 22, channels);
  put32(wav + 24, frequency);
  put32(wav + 28, frequency * channels * AUDIO_SAMPLE_BYTES);
  put16(wav + 32, channels * AUDIO_SAMPLE_BYTES);
  put16(wav + 34, AUDIO_SAMPLE_BYTES * 8);
  memcpy(wav + 36, "data", 4);
  put32(wav + 40, (uint32_t)(size - AUDIO_WAV_HEADER_BYTES));
}

struct AudioTrack {
  Mix_Music* music;
  void (*onFree)(void* context);
  void* context;
};

AudioTrack* audioTrackFromWav(const char* wav, uint64_t size, void (*onFree)(void* context), void* context) {
  if (!deviceOpen || size > INT32_MAX) return nullptr;
  SDL_RWops* bytes = SDL_RWFromConstMem(wav, (int)size);
  Mix_Music* music = bytes ? Mix_LoadMUSType_RW(bytes, MUS_WAV, SDL_TRUE) : nullptr;
  if (!music) return nullptr;
  return new AudioTrack{music, onFree, context};
}

// Mix_FreeMusic halts the track first when it is playing.
void freeAudioTrack(AudioTrack* track) {
  if (!track) return;
  Mix_FreeMusic(track->music);
  if (track->onFree) track->onFree(track->context);
  delete track;
}

// Once, never looped.
void playAudioTrackOnce(AudioTrack* track) {
  if (track) Mix_PlayMusic(track->music, 0);
}

void stopAudioTracks() {
  if (deviceOpen) Mix_HaltMusic();
}

double audioTrackSeconds(const AudioTrack* track) { return track ? Mix_MusicDuration(track->music) : 0.0; }
