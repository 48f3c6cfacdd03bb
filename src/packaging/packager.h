// packager: "-demoexe", a copy of the program carrying a demo's data, music and loading picture.
#pragma once

// Packages the demo described at `demoScriptPath` into `outputExePath`; 0 when all three were added.
int packageDemoExe(const char* demoScriptPath, const char* outputExePath);
