// audio_track: music files played through SDL2_mixer, standing in for one media graph per
// track. SDL2_mixer's decoders crash on some tiny broken files and read some whole files of
// any size, so a track is decoded in a worker of the contained service
// (platform/contained_service): the program reads the file once (a plain file of at most
// MUSIC_FILE_MAX_BYTES), a worker plays it through SDL2_mixer's own decoders into sound of the
// format the program asks its audio device for, as fast as it decodes, and hands the sound
// back; the program plays it with SDL2_mixer's music stream from memory, as a WAV whose header
// the program writes. Tracks
// of the same file, unchanged on disk, share one decoded sound; a file that failed fails the
// same way at once for the rest of the run.
// The audio device is shared: it opens with the first holder and closes with the last. When
// it cannot open, holders still count, nothing loads, and it is asked again only once no
// holder is left.
// Needs: SDL2, SDL2_mixer, platform/contained_service, platform/file_bytes.
#pragma once

#include <cstddef>

// Room for the reason a track did not load.
#define AUDIO_TRACK_WHY_SIZE 128

// The largest music file read; larger ones are refused with a message.
#define MUSIC_FILE_MAX_BYTES (256ull << 20)
// The longest a track may play; a longer one (or one that never ends) is refused.
#define MUSIC_MINUTES_MAX 20

struct AudioTrack;

// Takes a hold on the audio device, opening it for the first holder.
void holdAudioDevice();

// Gives a hold back; the last one closes the device.
void releaseAudioDevice();

// How many holds there are, and whether the device is open.
int audioDeviceHolders();
int audioDeviceIsOpen();

// Hands the file at `path` (already resolved) to a decoder ahead of need, also before the
// device opens; loadAudioTrack takes the answer.
void prefetchAudioTrack(const char* path);

// The decoded file at `path` (already resolved), or nullptr: with `why` empty when the device
// is closed or the file is missing or does not decode, and with the reason the user is to be
// told in `why` (AUDIO_TRACK_WHY_SIZE) when it is no plain file, is too large, plays too long,
// or its decoder crashed or ran out of time or memory.
AudioTrack* loadAudioTrack(const char* path, char* why, size_t whySize);

// Frees a track, stopping it first when it is the one playing.
void freeAudioTrack(AudioTrack* track);

// Plays `track` once from its start, replacing whatever played.
void playAudioTrackOnce(AudioTrack* track);

// Stops whatever track plays.
void stopAudioTracks();

// How long the track plays, in seconds.
double audioTrackSeconds(const AudioTrack* track);
