// music: tracks through SDL2_mixer, the audio device counted by the players that hold it.
#include "player/music.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdio>
#include <cstdlib>

#include "app/engine_singletons.h"
#include "platform/file_lookup.h"

int32_t currentMusic = -1;

static int playerCount;
static bool audioOpen;
static bool audioRefused;  // the device would not open; asked again once no player is left

int musicPlayerCount() { return playerCount; }
int musicAudioOpen() { return audioOpen ? 1 : 0; }

// Every player holds the device. Without audio, the tracks of one demo do not each wait for
// the device to be refused again.
static void holdAudio() {
  playerCount++;
  if (audioOpen || audioRefused) return;
  audioRefused = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  audioRefused = false;
  audioOpen = true;
}

static void releaseAudio() {
  if (playerCount > 0) playerCount--;
  if (playerCount > 0) return;
  audioRefused = false;
  if (!audioOpen) return;
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioOpen = false;
}

static MusicRecord* recordAt(int id) { return static_cast<MusicRecord*>(slotListGet(musicList, id)); }

int addMusic(int id, const char* path) {
  if (!musicList || !path) return -1;
  if (recordAt(id)) removeMusic(id);
  MusicRecord* record = static_cast<MusicRecord*>(calloc(1, sizeof(MusicRecord)));
  if (!record) return -1;
  snprintf(record->path, sizeof record->path, "%s", path);
  MusicPlayer* player = static_cast<MusicPlayer*>(calloc(1, sizeof(MusicPlayer)));
  if (!player) {
    free(record);
    return -1;
  }
  holdAudio();
  record->player = player;
  loadMusicPlayer(player, path);
  if (slotListAdd(musicList, id, record) != 0) {
    // Not stored: nothing would ever free it.
    releaseMusicPlayer(player);
    free(player);
    free(record);
  }
  return 0;
}

void loadMusicPlayer(MusicPlayer* player, const char* path) {
  if (!audioOpen) return;
  char resolved[MUSIC_PATH_SIZE];
  resolveDataPath(path, resolved, sizeof resolved);
  player->track = Mix_LoadMUS(resolved);
  if (player->track) player->loaded = 1;
}

void releaseMusicPlayer(MusicPlayer* player) {
  if (player->track) Mix_FreeMusic(player->track);  // halts it first when it is playing
  player->track = nullptr;
  player->loaded = 0;
  releaseAudio();
}

int stopMusic(int id) {
  MusicRecord* record = recordAt(id);
  if (!record) return -1;
  if (id != currentMusic) return 0;
  if (record->player) {
    if (record->player->loaded) Mix_HaltMusic();
    releaseMusicPlayer(record->player);
    free(record->player);
    record->player = nullptr;
  }
  currentMusic = -1;
  record->playing = 0;
  return 0;
}

int removeMusic(int id) {
  MusicRecord* record = recordAt(id);
  if (!record) return -1;
  if (record->playing) stopMusic(id);
  if (record->player) {
    releaseMusicPlayer(record->player);
    free(record->player);
    record->player = nullptr;
  }
  if (currentMusic == id) currentMusic = -1;
  free(record);
  slotListRemove(musicList, id);
  return 0;
}

void startMusic(int id) {
  MusicRecord* record = recordAt(id);
  if (!record) return;
  if (currentMusic != -1) stopMusic(currentMusic);
  if (record->player && record->player->loaded) Mix_PlayMusic(record->player->track, 0);  // once, never looped
  record->playing = 1;
  currentMusic = id;
}
