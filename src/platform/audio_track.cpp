// audio_track: SDL2_mixer's single music stream and the shared audio device.
#include "platform/audio_track.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

static int holders;
static bool deviceOpen;
static bool deviceRefused;  // would not open; asked again once no holder is left

// Without audio, the tracks of one demo do not each wait for the device to be refused again.
void holdAudioDevice() {
  holders++;
  if (deviceOpen || deviceRefused) return;
  deviceRefused = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    Mix_Quit();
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
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  deviceOpen = false;
}

int audioDeviceHolders() { return holders; }

int audioDeviceIsOpen() { return deviceOpen ? 1 : 0; }

AudioTrack* loadAudioTrack(const char* path) {
  if (!deviceOpen) return nullptr;
  return reinterpret_cast<AudioTrack*>(Mix_LoadMUS(path));
}

// Mix_FreeMusic halts the track first when it is playing.
void freeAudioTrack(AudioTrack* track) {
  if (track) Mix_FreeMusic(reinterpret_cast<Mix_Music*>(track));
}

// Once, never looped.
void playAudioTrackOnce(AudioTrack* track) {
  if (track) Mix_PlayMusic(reinterpret_cast<Mix_Music*>(track), 0);
}

void stopAudioTracks() {
  if (deviceOpen) Mix_HaltMusic();
}
