// embedded_demo: plays the demo that a packaged copy of the program carries.
// Needs: the resource table of the program's own file, the embedded slots, the demo player.
#pragma once

// 1 when the program's own file carries the data, music and loading-picture cabinets; -1 when
// it ends in a resource table that is damaged or holds bytes past the program without one (cut
// short); 0 otherwise (the plain program).
int hasEmbeddedDemo();

// 1 when the executable at `path` carries all three "CAB" resources 500, 501 and 502; -1 when
// its resource table is damaged or missing from a file cut short; 0 otherwise.
int hasDemoResources(const char* path);

// Says that the program's own file is damaged or cut short, naming it.
void reportDamagedPackage();

// Unpacks and plays the embedded demo; -1 on any failure.
int playEmbeddedDemo();
