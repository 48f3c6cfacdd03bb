// embedded_demo: plays the demo that a packaged copy of the program carries.
#pragma once

// 1 when the program's own file carries the data, music and loading-picture cabinets.
int hasEmbeddedDemo();

// Unpacks and plays the embedded demo; -1 on any failure.
int playEmbeddedDemo();
