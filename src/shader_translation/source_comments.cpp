// source_comments: comments of a shader's source turned into spaces where they stand.
#include "shader_translation/source_comments.h"

size_t blankCommentAt(std::string* text, size_t i) {
  std::string& out = *text;
  const size_t n = out.size();
  if (i + 1 >= n || out[i] != '/') return i;
  if (out[i + 1] == '/') {
    while (i < n && out[i] != '\n') out[i++] = ' ';
    return i;
  }
  if (out[i + 1] != '*') return i;
  out[i++] = ' ';
  out[i++] = ' ';
  while (i < n && !(out[i] == '*' && i + 1 < n && out[i + 1] == '/')) {
    if (out[i] != '\n') out[i] = ' ';
    ++i;
  }
  // An unclosed comment runs to the end of the text.
  if (i < n) out[i++] = ' ', out[i++] = ' ';
  return i;
}
