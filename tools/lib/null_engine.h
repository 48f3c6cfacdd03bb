// null_engine: the program's engine singletons on the engine's null driver, for benchmarks that
// measure the system's own work without drawing: device, driver, scene manager, GUI, engine
// additions, camera and rig, and the four id-indexed lists.
#pragma once

// Starts the null device and sets the singletons.
void startNullEngine();

// Drops the device and empties the singletons.
void stopNullEngine();
