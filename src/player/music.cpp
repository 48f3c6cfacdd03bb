// music: track records over the platform's audio tracks.
#include "player/music.h"

#include <cstdio>
#include <cstdlib>

#include "common/engine_singletons.h"
#include "common/messages.h"
#include "contained/contained_sound.h"
#include "platform/audio_track.h"
#include "platform/file_lookup.h"

// -1 means no track is current; startMusic and stopMusic keep it in step with each record's
// playing flag.
int32_t currentMusic = -1;

// Every player holds the audio device.
int musicPlayerCount() { return audioDeviceHolders(); }
int musicAudioOpen() { return audioDeviceIsOpen(); }
static MusicRecord* recordAt(int id) { return static_cast<MusicRecord*>(slotListGet(musicList, id)); }

int addMusic(int id, const char* path) {
  if (!musicList || !path) return -1;
  // A record already under the id is removed first, which stops it if it is the current track.
  if (recordAt(id)) removeMusic(id);
  MusicRecord* record = static_cast<MusicRecord*>(calloc(1, sizeof(MusicRecord)));
  if (!record) return -1;
  // A path longer than MUSIC_PATH_SIZE - 1 characters is cut to fit.
  snprintf(record->path, sizeof record->path, "%s", path);
  MusicPlayer* player = static_cast<MusicPlayer*>(calloc(1, sizeof(MusicPlayer)));
  if (!player) {
    free(record);
    return -1;
  }
  // The device hold is taken before loading, so loadMusicPlayer can find the device open;
  // releaseMusicPlayer gives the hold back.
  holdMusicDevice();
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
  // Without an open device the player stays unloaded, and startMusic then skips playing it.
  if (!audioDeviceIsOpen()) return;
  char resolved[MUSIC_PATH_SIZE];
  resolveDataPath(path, resolved, sizeof resolved);
  char why[AUDIO_TRACK_WHY_SIZE];
  player->track = loadAudioTrack(resolved, why, sizeof why);
  // Any reason text is shown, while `loaded` is set only by a returned track.
  if (why[0]) messageBoxf("Could not load music '%s': %s", resolved, why);
  if (player->track) player->loaded = 1;
}

void prefetchMusic(const char* path) {
  if (!path) return;
  char resolved[MUSIC_PATH_SIZE];
  resolveDataPath(path, resolved, sizeof resolved);
  prefetchAudioTrack(resolved);
}

void releaseMusicPlayer(MusicPlayer* player) {
  // The player is left empty, with no track and `loaded` at 0, and its device hold is given back.
  freeAudioTrack(player->track);
  player->track = nullptr;
  player->loaded = 0;
  releaseAudioDevice();
}

int stopMusic(int id) {
  MusicRecord* record = recordAt(id);
  if (!record) return -1;
  // Only the current track is stopped; for any other stored id this returns 0 and changes nothing.
  if (id != currentMusic) return 0;
  if (record->player) {
    // The audio tracks are stopped only when this player had something loaded that could be
    // playing.
    if (record->player->loaded) stopAudioTracks();
    releaseMusicPlayer(record->player);
    // The player is freed here, so a stopped record has none, and starting it again plays nothing.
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
  // For the current track stopMusic frees the player, so the check below finds none and the device
  // hold is released only once.
  if (record->playing) stopMusic(id);
  if (record->player) {
    releaseMusicPlayer(record->player);
    free(record->player);
    record->player = nullptr;
  }
  // currentMusic is cleared even for a record that was not marked playing.
  if (currentMusic == id) currentMusic = -1;
  free(record);
  slotListRemove(musicList, id);
  return 0;
}

void startMusic(int id) {
  MusicRecord* record = recordAt(id);
  if (!record) return;
  // The current track is stopped first, so at most one track is current.
  if (currentMusic != -1) stopMusic(currentMusic);
  if (record->player && record->player->loaded) playAudioTrackOnce(record->player->track);
  record->playing = 1;
  currentMusic = id;
}
