// iff_description: builds an IFF scene file from a readable description, for the scene writer
// command and the tests. The description is a list of statements:
//   XXXX { ... }                  a chunk of id XXXX around the statements inside
//   GROUP "name" { ... }          "CGRP" with its "NAME"
//   NAME "text"   FNAM "text"     string chunks
//   PROP int|float|string|vector|ipair|fpair "name" value...
//   TYPE n    VRUN count value    VDAT value...
//   CHANNEL "name" value...       "CHAN" with "NAME", "TYPE" 2 and the values in runs
// Words may be quoted ("..." with \" and \\); '#' starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The file bytes, or false with `error` naming the line and the fault.
bool buildIffFromDescription(const std::string& text, std::vector<uint8_t>* bytes, std::string* error);
