// music: the demo's music tracks, one record per id in `musicList`.
// A track is loaded (decoded, outside the program) when it is added, so that starting it later
// costs nothing. At most one track plays at a time; nothing reads its position, seeks it or
// waits for its end.
// The audio device opens with the first player and closes with the last one; without an
// audio device a player exists but is not loaded, and starting it is silent.
// Needs: common/engine_singletons for `musicList`, contained/contained_sound, platform/audio_track.
#pragma once

#include <cstdint>

#define MUSIC_PATH_SIZE 2048

struct AudioTrack;

struct MusicPlayer {
  AudioTrack* track;  // the decoded file, none when it did not load
  uint8_t loaded;     // the file was loaded and can be played
};

struct MusicRecord {
  char path[MUSIC_PATH_SIZE];  // the file as passed in
  MusicPlayer* player;         // none once the track was stopped
  int32_t playing;             // set while the track plays
};

// Id of the playing track, -1 when none.
extern int32_t currentMusic;

// Stores a new track for `path` under `id`, replacing one already there; -1 when no player
// could be made. A list refusal shows the list's message and still gives 0.
int addMusic(int id, const char* path);

// Loads the file into the player; success shows only in `loaded`.
void loadMusicPlayer(MusicPlayer* player, const char* path);

// Hands the file of a track about to be added to a decoder ahead of need, so that it decodes
// while the program does other things, and several tracks side by side.
void prefetchMusic(const char* path);

// Stops the track under `id` when it is the one playing, releasing its player; -1 when no
// record stands under `id`.
int stopMusic(int id);

// Stops and frees the track under `id` and empties its slot; -1 when none stands there.
int removeMusic(int id);

// Starts the track under `id` (stopping the one playing): silent when its file did not load,
// but it is marked playing and becomes `currentMusic` either way. Nothing for an empty id.
void startMusic(int id);

// Frees the player's track (stopping it) and gives back its hold on the audio device.
void releaseMusicPlayer(MusicPlayer* player);

// Number of players that hold the audio device, and whether the device is open.
int musicPlayerCount();
int musicAudioOpen();
