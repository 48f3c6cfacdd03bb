// audio_track: music played through SDL2_mixer, standing in for one media graph per track.
// The program plays a decoded sound with SDL2_mixer's music stream from memory, as a WAV whose
// header the program writes. Decoding a file is a plain function for a process of its own
// (SDL2_mixer's decoders crash on some broken files; contained/contained_sound runs it in a
// worker): the decoders play the file as fast as they decode into memory, through SDL's disk
// audio driver.
// The audio device is shared: it opens with the first holder and closes with the last. When
// it cannot open, holders still count, nothing plays, and it is asked again only once no
// holder is left.
// Needs: SDL2, SDL2_mixer, platform/message_output.
#pragma once

#include <cstddef>
#include <cstdint>

// What the program asks of the audio device: 16-bit samples at this rate and channel count.
#define AUDIO_DEVICE_FREQUENCY 44100
#define AUDIO_DEVICE_CHANNELS 2
#define AUDIO_SAMPLE_BYTES 2
// The WAV header in front of a decoded sound.
#define AUDIO_WAV_HEADER_BYTES 44

// What decodeMusicInto made of a file.
enum MusicDecodeResult {
  MUSIC_NOT_DECODED = 0,  // no decoder took the file
  MUSIC_DECODED = 1,      // the sound is written, after room for a WAV header
  MUSIC_TOO_LONG = 2,     // it plays longer than allowed, never ends, or there was no room
};

struct AudioTrack;

// Takes a hold on the audio device, opening it for the first holder.
void holdAudioDevice();

// Gives a hold back; the last one closes the device.
void releaseAudioDevice();

// How many holds there are, and whether the device is open.
int audioDeviceHolders();
int audioDeviceIsOpen();

// In a process of its own (it takes SDL's audio for the disk driver and leaves threads): plays
// the music file open as `fileFd` (named `name`, whose extension picks the decoder) through
// SDL2_mixer's decoders into `out`, first AUDIO_WAV_HEADER_BYTES of room for the header, then
// 16-bit little-endian samples at `frequency` and `channels`, at most `maxBytes` of them;
// `written` is how many sample bytes were written.
int decodeMusicInto(int fileFd, const char* name, int frequency, int channels, uint64_t maxBytes, int out,
                    uint64_t* written);

// Writes the header of a WAV of `size` bytes of 16-bit samples over its first
// AUDIO_WAV_HEADER_BYTES.
void writeWavHeader(char* wav, uint64_t size, uint32_t frequency, uint32_t channels);

// A track playing the WAV at `wav` (`size` bytes, kept by the caller while the track lives),
// or nullptr when the device is closed or the music stream does not take it. `onFree`, when
// given, is called with `context` once the track is freed.
AudioTrack* audioTrackFromWav(const char* wav, uint64_t size, void (*onFree)(void* context), void* context);

// Frees a track, stopping it first when it is the one playing.
void freeAudioTrack(AudioTrack* track);

// Plays `track` once from its start, replacing whatever played.
void playAudioTrackOnce(AudioTrack* track);

// Stops whatever track plays.
void stopAudioTracks();

// How long the track plays, in seconds.
double audioTrackSeconds(const AudioTrack* track);
