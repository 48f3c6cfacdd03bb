// hostile_meshes: mesh files that the engine's own loaders cannot survive, for tests of what
// the program makes of them.
#pragma once

#include <string>

// An MD2 header that declares -1 texture coordinates: the engine's loader asks for an array
// of that many and the allocation throws out of the program.
std::string crashingMd2();
