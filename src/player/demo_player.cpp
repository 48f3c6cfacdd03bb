// demo_player: placeholder until the timeline exists.
#include "player/demo_player.h"

#include "app/unavailable.h"

int playDemoFile(const char* path) { return reportUnavailable("The demo player"); }
