// demo_player: loads and plays a demo described by a ".demo.ini".
#pragma once

// Plays the demo at `path`; -1 when its preparation failed.
int playDemoFile(const char* path);
