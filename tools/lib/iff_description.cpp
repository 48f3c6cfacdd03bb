// iff_description: a small tokenizer and statement reader over the IFF writer.
#include "iff_description.h"

#include <cctype>
#include <cstdlib>

#include "iff_writer.h"

namespace {

struct Token {
  std::string text;
  bool quoted;
  int line;
};

// Splits the text into tokens. A '#' starts a comment that runs to the end of the line. Quoted
// strings may hold a backslash that keeps the next character as it is. Each brace is a token of
// its own. Any other run of characters ends at a space, a brace, a quote or '#'. Each token keeps
// its line for error messages.
bool tokenize(const std::string& text, std::vector<Token>* tokens, std::string* error) {
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // Newlines outside strings are counted here, before a comment or space is skipped, so each is
    // counted once. Newlines inside strings are counted in the string loop.
    if (c == '\n') ++line;
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '"') {
      std::string word;
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        if (text[i] == '\n') ++line;
        word += text[i++];
      }
      // The text ran out before a closing quote turned up.
      if (i >= text.size()) {
        *error = "line " + std::to_string(line) + ": string without its closing quote";
        return false;
      }
      ++i;
      tokens->push_back({word, true, line});
      continue;
    }
    if (c == '{' || c == '}') {
      tokens->push_back({std::string(1, c), false, line});
      ++i;
      continue;
    }
    std::string word;
    while (i < text.size() && !isspace(static_cast<unsigned char>(text[i])) && text[i] != '{' && text[i] != '}' &&
           text[i] != '"' && text[i] != '#') {
      word += text[i++];
    }
    tokens->push_back({word, false, line});
  }
  return true;
}

struct Reader {
  std::vector<Token> tokens;
  size_t at = 0;
  IffWriter* w = nullptr;
  std::string error;

  // The error names the current token's line. Past the end it uses the last token's line, and 1
  // when there are no tokens at all.
  bool fail(const std::string& why) {
    int line = at < tokens.size() ? tokens[at].line : (tokens.empty() ? 1 : tokens.back().line);
    error = "line " + std::to_string(line) + ": " + why;
    return false;
  }
  bool more() const { return at < tokens.size(); }
  // A token counts as a number only if strtod reads all of it and it is not empty. A quoted token
  // is never a number, so "5" in quotes stays a word.
  bool isNumber(size_t k) const {
    if (k >= tokens.size() || tokens[k].quoted) return false;
    const char* s = tokens[k].text.c_str();
    char* end = nullptr;
    strtod(s, &end);
    return *s && *end == 0;
  }
  bool word(std::string* out) {
    if (!more() || tokens[at].text == "{" || tokens[at].text == "}") return fail("a word is missing");
    *out = tokens[at++].text;
    return true;
  }
  bool number(double* out) {
    if (!isNumber(at)) return fail("a number is missing");
    *out = strtod(tokens[at++].text.c_str(), nullptr);
    return true;
  }
  // Takes as many numbers as follow, possibly none, and stops at the first token that is not one.
  std::vector<float> numbers() {
    std::vector<float> v;
    while (isNumber(at)) v.push_back(float(strtod(tokens[at++].text.c_str(), nullptr)));
    return v;
  }
  bool open() {
    if (!more() || tokens[at].text != "{") return fail("'{' expected");
    ++at;
    return true;
  }

  // A property is written as its kind, its name, then as many values as the kind needs. Values are
  // read as double and narrowed to int32_t or float.
  bool property() {
    std::string kind, name;
    if (!word(&kind) || !word(&name)) return false;
    double a = 0, b = 0, c = 0;
    if (kind == "string") {
      std::string value;
      if (!word(&value)) return false;
      iffPropString(w, name, value);
    } else if (kind == "int") {
      if (!number(&a)) return false;
      iffPropInt(w, name, int32_t(a));
    } else if (kind == "float") {
      if (!number(&a)) return false;
      iffPropFloat(w, name, float(a));
    } else if (kind == "vector") {
      if (!number(&a) || !number(&b) || !number(&c)) return false;
      iffPropVector(w, name, float(a), float(b), float(c));
    } else if (kind == "ipair") {
      if (!number(&a) || !number(&b)) return false;
      iffPropIntPair(w, name, int32_t(a), int32_t(b));
    } else if (kind == "fpair") {
      if (!number(&a) || !number(&b)) return false;
      iffPropFloatPair(w, name, float(a), float(b));
    } else {
      return fail("unknown property kind '" + kind + "'");
    }
    return true;
  }

  // With nested set, the call runs to its matching '}' and consumes it. At the top level a '}' is
  // an error, while running out of tokens is the normal end.
  bool statements(bool nested) {
    while (more()) {
      const Token& t = tokens[at];
      // A quoted "}" is an ordinary word, not a closer.
      if (t.text == "}" && !t.quoted) {
        if (!nested) return fail("'}' without '{'");
        ++at;
        return true;
      }
      std::string key = t.text;
      ++at;
      double a = 0, b = 0;
      std::string text;
      if (key == "NAME" || key == "FNAM") {
        if (!word(&text)) return false;
        iffStringChunk(w, key.c_str(), text);
      } else if (key == "PROP") {
        if (!property()) return false;
      } else if (key == "TYPE") {
        if (!number(&a)) return false;
        iffTypeChunk(w, uint32_t(a));
      } else if (key == "VRUN") {
        if (!number(&a) || !number(&b)) return false;
        iffVrun(w, uint32_t(a), float(b));
      } else if (key == "VDAT") {
        iffVdat(w, numbers());
      } else if (key == "CHANNEL") {
        if (!word(&text)) return false;
        iffChannel(w, text, numbers());
      } else if (key == "GROUP") {
        if (!word(&text) || !open()) return false;
        iffOpenGroup(w, text);
        if (!statements(true)) return false;
        iffCloseChunk(w);
      } else if (key.size() == 4 && !t.quoted) {
        if (!open()) return false;
        iffOpenChunk(w, key.c_str());
        if (!statements(true)) return false;
        iffCloseChunk(w);
      } else {
        // Stepping back makes the error name the line of the unknown key, not the token after it.
        --at;
        return fail("unknown statement '" + key + "'");
      }
    }
    if (nested) return fail("'}' missing at the end");
    return true;
  }
};

}  // namespace

// The whole description becomes the body of one FORM. Any failure returns false with `error` set.
bool buildIffFromDescription(const std::string& text, std::vector<uint8_t>* bytes, std::string* error) {
  Reader r;
  if (!tokenize(text, &r.tokens, error)) return false;
  IffWriter w;
  r.w = &w;
  iffBeginForm(&w);
  if (!r.statements(false)) {
    *error = r.error;
    return false;
  }
  *bytes = iffEndForm(&w);
  // The overflow is only checked after the form is closed, so *bytes is already filled when this
  // error is returned.
  if (w.sizeOverflow) {
    *error = "a chunk below the top level holds more than 65535 bytes";
    return false;
  }
  return true;
}
