// contained_sound: music files decoded in a worker of the contained service, one decoded
// sound shared by the tracks of one file.
#include "contained/contained_sound.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "contained/contained_service.h"
#include "contained/file_bytes.h"

namespace {

// The sound the worker makes: 16-bit little-endian samples at the rate and channels the
// program asks its audio device for (the music stream converts them when the device took
// others), so that tracks can be decoded before the device opens.
struct SoundRequest {
  int32_t frequency;
  int32_t channels;
};

const uint32_t kWavHeaderBytes = AUDIO_WAV_HEADER_BYTES;
const uint32_t kSampleBytes = AUDIO_SAMPLE_BYTES;
const int kDeviceFrequency = AUDIO_DEVICE_FREQUENCY;
const int kDeviceChannels = AUDIO_DEVICE_CHANNELS;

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

// The task: SDL2_mixer's decoders on the bytes, played once as fast as they decode by SDL's
// disk audio driver (writing nowhere), the sound taken after each mix.
void decodeSoundTask(const ContainedInput* input, ContainedOutput* output) {
  SoundRequest request;
  if (input->requestSize < sizeof request) return;
  memcpy(&request, input->request, sizeof request);
  const std::string name(input->request + sizeof request, input->requestSize - sizeof request);
  const int out = newSealableMemory();
  uint64_t written = 0;
  const uint32_t status = (uint32_t)decodeMusicInto(input->fileFd, name.c_str(), request.frequency, request.channels,
                                                    longestSoundBytes(request), out, &written);
  if (status == MUSIC_DECODED && sealMemory(out)) {
    output->dataFd = out;
    output->dataBytes = kWavHeaderBytes + written;
  } else {
    if (out >= 0) close(out);
    if (status == MUSIC_DECODED) throw std::bad_alloc();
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

// The sound of the file at `path` decoded by a worker; none, with the reason in `why` when the
// user is to be told.
Sound* decodedSound(const char* path, char* why, size_t whySize) {
  ContainedJob job = soundJob(path);
  ContainedAnswer answer;
  runContainedJob(&job, &answer);
  SoundRequest request;
  memcpy(&request, job.request.data(), sizeof request);
  uint32_t status = MUSIC_NOT_DECODED;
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
  } else if (status == MUSIC_TOO_LONG) {
    snprintf(why, whySize, "it plays longer than %d minutes", MUSIC_MINUTES_MAX);
    rememberContainedAnswer(&job, &answer);
  } else if (status != MUSIC_DECODED || !whole) {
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

// Forgets the sound once no track plays it.
void dropSound(Sound* sound) {
  if (sound->users > 0) return;
  munmap(sound->wav, (size_t)sound->size);
  for (size_t i = 0; i < sounds.size(); ++i)
    if (sounds[i] == sound) sounds.erase(sounds.begin() + (long)i);
  delete sound;
}

// A track of the sound was freed.
void releaseSound(void* context) {
  Sound* sound = static_cast<Sound*>(context);
  sound->users--;
  dropSound(sound);
}

}  // namespace


void holdMusicDevice() {
  if (!audioDeviceIsOpen()) startContainedService();
  holdAudioDevice();
}

void prefetchAudioTrack(const char* path) {
  if (!path || soundOf(path)) return;
  const ContainedJob job = soundJob(path);
  prefetchContainedJob(&job);
}

AudioTrack* loadAudioTrack(const char* path, char* why, size_t whySize) {
  if (whySize) why[0] = '\0';
  if (!audioDeviceIsOpen() || !path) return nullptr;
  Sound* sound = soundOf(path);
  if (!sound) sound = decodedSound(path, why, whySize);
  if (!sound) return nullptr;
  AudioTrack* track = audioTrackFromWav(sound->wav, sound->size, releaseSound, sound);
  if (!track) {
    dropSound(sound);
    return nullptr;
  }
  sound->users++;
  return track;
}
