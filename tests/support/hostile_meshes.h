// hostile_meshes: mesh files that the engine's own loaders cannot survive, and .x files made to
// make a loader's work grow faster than the file, for tests of what the program makes of them.
#pragma once

#include <string>

// An MD2 header that declares -1 texture coordinates: the engine's loader asks for an array
// of that many and the allocation throws out of the program.
std::string crashingMd2();

// Text .x files, each of one construct repeated `count` times:

// `count` levels of two frames, a_i and b_i, each holding frames named a_{i+1} and b_{i+1}:
// frames of one name are one joint, so the paths from the roots to a joint double with each
// level. With `namedOnce` every frame has a name of its own instead: a forest of small trees.
std::string xSharedFrameLevels(int count, bool namedOnce);
// Frames one after another, each named once.
std::string xFramesNamedOnce(int count);
// `count` frames, each holding the next by name: one chain `count` joints deep, though no frame
// is nested in another more than once in the file.
std::string xFramesLinkedDeep(int count);
// A chain of 64 nested frames, then `count` frames that name its last frame and put its first
// into it, a loop each time, left out each time.
std::string xLoopClosingFrames(int count);
// A joint reached by 2^`levels` paths, weighted on `count` vertices.
std::string xSharedWeightedJoint(int levels, int count);
// `count` materials of one name, and a mesh whose material list refers to that name `count`
// times.
std::string xMaterialReferences(int count);
// One joint with `count` position keys in one list, of which every other goes back in time.
std::string xKeysOutOfOrder(int count);
// One joint animated by `count` animations of one key each.
std::string xAnimationsOfOneJoint(int count);
// One joint weighted by `count` skin weight lists of one weight each.
std::string xWeightListsOfOneJoint(int count);
