// audio_track: SDL2_mixer's single music stream and the shared audio device in the program;
// SDL2_mixer's decoders in a worker, playing into memory through the disk audio driver.
#include "platform/audio_track.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/contained_service.h"
#include "platform/file_bytes.h"
#include "platform/message_output.h"

// What the program asks of the audio device.
static const int kDeviceFrequency = 44100;
static const int kDeviceChannels = 2;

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
  // The decoders' workers must not be copies of a process whose audio runs: its thread would
  // not be there.
  startContainedService();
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

// The sound the worker makes: 16-bit little-endian samples at the rate and channels the
// program asks its audio device for (the music stream converts them when the device took
// others), so that tracks can be decoded before the device opens.
struct SoundRequest {
  int32_t frequency;
  int32_t channels;
};


enum SoundStatus : uint32_t {
  SOUND_NONE = 0,      // no decoder took the file
  SOUND_DECODED = 1,   // the sound is in the answer's data, after room for a WAV header
  SOUND_TOO_LONG = 2,  // it plays longer than MUSIC_MINUTES_MAX, or never ends
};

const uint32_t kWavHeaderBytes = 44;
const uint32_t kSampleBytes = 2;

// The sound of the longest track the worker makes, without the header: what a request for
// `frequency` and `channels` takes in MUSIC_MINUTES_MAX.
uint64_t longestSoundBytes(const SoundRequest& request) {
  return (uint64_t)request.frequency * (uint64_t)request.channels * kSampleBytes * 60 * MUSIC_MINUTES_MAX;
}
static_assert(kWavHeaderBytes + (uint64_t)kDeviceFrequency * kDeviceChannels * kSampleBytes * 60 * MUSIC_MINUTES_MAX <=
                  INT32_MAX,
              "the longest track's WAV is a size the music stream takes");

// Decoding the longest track takes about 3 s; the decoders' buffers and the sound itself (up
// to 200 MiB) stay well within the memory.
const ContainmentLimits kSoundLimits = {8000, 768ull << 20, sizeof(uint32_t)};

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

// Plays `music` once through the open device into the capture's memory.
void playIntoMemory(Mix_Music* music, uint64_t max) {
  capture.fd = newSealableMemory();
  capture.written = 0;
  capture.max = max;
  capture.finished = capture.done = capture.tooLong = false;
  const Uint8 header[kWavHeaderBytes] = {};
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

// The task: SDL2_mixer's decoders on the bytes, played once as fast as they decode by SDL's
// disk audio driver (writing nowhere), the sound taken after each mix.
void decodeSoundTask(const ContainedInput* input, ContainedOutput* output) {
  SoundRequest request;
  if (input->requestSize < sizeof request) return;
  memcpy(&request, input->request, sizeof request);
  const std::string name(input->request + sizeof request, input->requestSize - sizeof request);
  uint32_t status = SOUND_NONE;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  SDL_LogSetOutputFunction(quietLog, nullptr);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    Mix_Init(MIX_INIT_FLAC | MIX_INIT_MOD | MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_MID | MIX_INIT_OPUS);
    if (Mix_OpenAudioDevice(request.frequency, AUDIO_S16LSB, request.channels, 2048, nullptr, 0) == 0) {
      // Read as a file, as SDL2_mixer reads one named to it.
      char file[64];
      snprintf(file, sizeof file, "/proc/self/fd/%d", input->fileFd);
      SDL_RWops* bytes = input->fileFd >= 0 ? SDL_RWFromFile(file, "rb") : nullptr;
      Mix_Music* music = bytes ? Mix_LoadMUSType_RW(bytes, typeForName(name), SDL_TRUE) : nullptr;
      if (music) {
        playIntoMemory(music, longestSoundBytes(request));
        Mix_FreeMusic(music);
        status = capture.tooLong ? SOUND_TOO_LONG : SOUND_DECODED;
        if (status == SOUND_DECODED && sealMemory(capture.fd)) {
          output->dataFd = capture.fd;
          output->dataBytes = kWavHeaderBytes + capture.written;
        } else {
          if (capture.fd >= 0) close(capture.fd);
          if (status == SOUND_DECODED) throw std::bad_alloc();
        }
        capture.fd = -1;
      }
    }
  }
  // Closing the device waits for two mixes to drain, and the decoders may leave threads: the
  // worker ends after its answer instead.
  output->leave = true;
  output->reply.assign(reinterpret_cast<const char*>(&status), sizeof status);
}

const int kSoundTask = registerContainedTask(decodeSoundTask, kSoundLimits);

// A decoded sound, shared by the tracks of one file: a WAV in memory.
struct Sound {
  std::string path;
  FileIdentity identity;
  char* wav;
  uint64_t size;
  int users;
};
std::vector<Sound*> sounds;

// The job of decoding the file at `path`.
ContainedJob soundJob(const char* path) {
  const SoundRequest request = {kDeviceFrequency, kDeviceChannels};
  return containedFileJob(kSoundTask, &request, sizeof request, path, MUSIC_FILE_MAX_BYTES);
}

Sound* soundOf(const char* path) {
  FileIdentity identity;
  if (!fileIdentityAt(path, &identity)) return nullptr;
  for (Sound* sound : sounds)
    if (sound->path == path && sameFileIdentity(&sound->identity, &identity)) return sound;
  return nullptr;
}

void put16(char* at, uint32_t value) {
  at[0] = (char)value;
  at[1] = (char)(value >> 8);
}

void put32(char* at, uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

// The program's own header of a WAV of 16-bit samples in front of the sound.
void writeWavHeader(char* wav, uint64_t size, uint32_t frequency, uint32_t channels) {
  memcpy(wav, "RIFF", 4);
  put32(wav + 4, (uint32_t)(size - 8));
  memcpy(wav + 8, "WAVEfmt ", 8);
  put32(wav + 16, 16);
  put16(wav + 20, 1);  // PCM
  put16(wav + 22, channels);
  put32(wav + 24, frequency);
  put32(wav + 28, frequency * channels * kSampleBytes);
  put16(wav + 32, channels * kSampleBytes);
  put16(wav + 34, kSampleBytes * 8);
  memcpy(wav + 36, "data", 4);
  put32(wav + 40, (uint32_t)(size - kWavHeaderBytes));
}

// The sound of the file at `path` decoded by a worker; none, with the reason in `why` when the
// user is to be told.
Sound* decodedSound(const char* path, char* why, size_t whySize) {
  ContainedJob job = soundJob(path);
  ContainedAnswer answer;
  runContainedJob(&job, &answer);
  SoundRequest request;
  memcpy(&request, job.request.data(), sizeof request);
  uint32_t status = SOUND_NONE;
  if (answer.outcome == CONTAINED_DONE && answer.reply.size() == sizeof status)
    memcpy(&status, answer.reply.data(), sizeof status);
  const uint64_t frame = (uint64_t)request.channels * kSampleBytes;
  // No longer than the worker makes: the music stream takes the size as an int.
  const bool whole = answer.dataFd >= 0 && answer.dataBytes >= kWavHeaderBytes &&
                     (answer.dataBytes - kWavHeaderBytes) % frame == 0 &&
                     answer.dataBytes - kWavHeaderBytes <= longestSoundBytes(request);
  Sound* sound = nullptr;
  if (answer.fileRead == PLAIN_FILE_NOT_PLAIN) {
    snprintf(why, whySize, "it is not a plain file");
  } else if (answer.fileRead == PLAIN_FILE_TOO_LARGE) {
    snprintf(why, whySize, "the file is larger than %llu bytes", MUSIC_FILE_MAX_BYTES);
  } else if (answer.fileRead != PLAIN_FILE_READ) {
    // Missing: silent, as a file the media framework could not render.
  } else if (answer.outcome != CONTAINED_DONE) {
    if (!answer.quiet) snprintf(why, whySize, "the music decoder %s", containedOutcomeText(answer.outcome));
    rememberContainedAnswer(&job, &answer);
  } else if (status == SOUND_TOO_LONG) {
    snprintf(why, whySize, "it plays longer than %d minutes", MUSIC_MINUTES_MAX);
    rememberContainedAnswer(&job, &answer);
  } else if (status != SOUND_DECODED || !whole) {
    rememberContainedAnswer(&job, &answer);  // no decoder took it
  } else {
    void* wav = mmap(nullptr, (size_t)answer.dataBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, answer.dataFd, 0);
    if (wav != MAP_FAILED) {
      writeWavHeader(static_cast<char*>(wav), answer.dataBytes, (uint32_t)request.frequency, (uint32_t)request.channels);
      sound = new Sound{path, answer.file.identity, static_cast<char*>(wav), answer.dataBytes, 0};
      sounds.push_back(sound);
    }
  }
  releaseContainedAnswer(&answer);
  return sound;
}

void dropSound(Sound* sound) {
  if (sound->users > 0) return;
  munmap(sound->wav, (size_t)sound->size);
  for (size_t i = 0; i < sounds.size(); ++i)
    if (sounds[i] == sound) sounds.erase(sounds.begin() + (long)i);
  delete sound;
}

}  // namespace

struct AudioTrack {
  Mix_Music* music;
  Sound* sound;
};

void prefetchAudioTrack(const char* path) {
  if (!path || soundOf(path)) return;
  const ContainedJob job = soundJob(path);
  prefetchContainedJob(&job);
}

AudioTrack* loadAudioTrack(const char* path, char* why, size_t whySize) {
  if (whySize) why[0] = '\0';
  if (!deviceOpen || !path) return nullptr;
  Sound* sound = soundOf(path);
  if (!sound) sound = decodedSound(path, why, whySize);
  if (!sound) return nullptr;
  SDL_RWops* bytes = SDL_RWFromConstMem(sound->wav, (int)sound->size);
  Mix_Music* music = bytes ? Mix_LoadMUSType_RW(bytes, MUS_WAV, SDL_TRUE) : nullptr;
  if (!music) {
    dropSound(sound);
    return nullptr;
  }
  sound->users++;
  return new AudioTrack{music, sound};
}

// Mix_FreeMusic halts the track first when it is playing.
void freeAudioTrack(AudioTrack* track) {
  if (!track) return;
  Mix_FreeMusic(track->music);
  track->sound->users--;
  dropSound(track->sound);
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
