// contained_sound: music tracks decoded in a worker of the contained service. SDL2_mixer's
// decoders crash on some tiny broken files and read some whole files of any size, so the
// program reads the file once (a plain file of at most MUSIC_FILE_MAX_BYTES) and a worker
// decodes it (platform/audio_track's decodeMusicInto) into sound of the format the program
// asks its audio device for, and hands the sound back; the program plays it from memory.
// Tracks of the same file, unchanged on disk, share one decoded sound; a file that failed
// fails the same way at once for the rest of the run.
// Needs: contained/contained_service, contained/file_bytes, platform/audio_track.
#pragma once

#include <cstddef>

#include "platform/audio_track.h"

// Room for the reason a track did not load.
#define AUDIO_TRACK_WHY_SIZE 128

// The largest music file read; larger ones are refused with a message.
#define MUSIC_FILE_MAX_BYTES (256ull << 20)
// The longest a track may play; a longer one (or one that never ends) is refused.
#define MUSIC_MINUTES_MAX 20

// Takes a hold on the audio device (holdAudioDevice). Before it opens, the service starts:
// the decoders' workers must not be copies of a process whose audio runs, as its thread would
// not be there.
void holdMusicDevice();

// Hands the file at `path` (already resolved) to a decoder ahead of need, also before the
// device opens; loadAudioTrack takes the answer.
void prefetchAudioTrack(const char* path);

// The decoded file at `path` (already resolved), or nullptr: with `why` empty when the device
// is closed or the file is missing or does not decode, and with the reason the user is to be
// told in `why` (AUDIO_TRACK_WHY_SIZE) when it is no plain file, is too large, plays too long,
// or its decoder crashed or ran out of time or memory. Free it with freeAudioTrack.
AudioTrack* loadAudioTrack(const char* path, char* why, size_t whySize);
