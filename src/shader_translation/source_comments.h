// source_comments: comments of a shader's source (HLSL or assembly) turned into spaces where
// they stand, so that every line keeps its number for the messages that name it.
#pragma once

#include <cstddef>
#include <string>

// Blanks the "//" or "/* */" comment that begins at `i` of `text`, keeping its line ends; the
// index just past it, or `i` when no comment begins there.
size_t blankCommentAt(std::string* text, size_t i);
