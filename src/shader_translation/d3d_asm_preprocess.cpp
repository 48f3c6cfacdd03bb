// d3d_asm_preprocess: the C preprocessor that the Direct3D 9 assembler ran over a file first.
#include "shader_translation/d3d_asm_preprocess.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/file_lookup.h"
#include "shader_translation/hlsl_translate.h"
#include "shader_translation/source_comments.h"

namespace {

// Only the first 32 messages are written to the error list; later faults still set failed, so the
// run still returns -1.
const int kMaxMessages = 32;
// Expanding macros may scan several times the text it makes; this bounds the work of a file.
const size_t kExpansionWork = 8 * (size_t)SHADER_SOURCE_MAX_BYTES;

// A macro written NAME(...) is function-like even with an empty list, so NAME() takes no arguments
// while plain NAME is never a call.
struct Macro {
  bool function = false;
  std::vector<std::string> parameters;
  std::string body;
};

// One open #if and what became of it.
struct Conditional {
  // False inside a branch that is not read, so a nested #if there is only counted, to pair its
  // #endif, and is never evaluated.
  bool parentActive;  // the text around the #if is read
  bool active;        // the current branch is read
  // Once set it stays set, so every later #elif or #else of the same #if is skipped even when its
  // own condition holds.
  bool taken;         // a branch has been read already
  // After #else, a further #elif or #else of the same #if is reported as having no #if.
  bool seenElse;
  int line;
};

// Shared by every file of one run: macros defined in an included file stay defined for the
// including file, and the include count and the expansion work add up across all files.
struct State {
  const std::vector<std::string>* folders;
  AsmPreprocessed* out;
  std::string* errors;
  std::map<std::string, Macro> macros;
  int messages = 0;
  int includes = 0;
  size_t work = 0;
  bool failed = false;
  bool stopped = false;  // a bound was passed: nothing more is read
};

bool isIdentStart(char c) { return isalpha((unsigned char)c) || c == '_'; }
bool isIdentChar(char c) { return isalnum((unsigned char)c) || c == '_'; }

// Appends one message naming the file and line; the first file is the shader file.
void fail(State* s, int file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
// File 0 is the shader file and is named by no prefix; any other index is the path stored in
// out->files when it was included. A message longer than the 512-byte buffer is cut short by
// vsnprintf.
void fail(State* s, int file, int line, const char* format, ...) {
  s->failed = true;
  if (s->messages++ >= kMaxMessages) return;
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (file > 0) *s->errors += s->out->files[file] + " ";
  *s->errors += "line " + std::to_string(line) + ": " + text + "\n";
}

// Ends reading for good: a bound of the preprocessor was passed.
void stop(State* s, int file, int line, const char* what) {
  // Only the first bound that is passed gets a message; processFile and the loops above check
  // stopped and read nothing more.
  if (!s->stopped) fail(s, file, line, "%s", what);
  s->stopped = true;
}

// The text with comments (";", "//", "/* */") turned into spaces; line ends stay.
std::string withoutComments(const std::string& in) {
  // Works on a copy of the same length with every '\n' kept, so line numbers found later still
  // match the file.
  std::string out(in);
  size_t i = 0, n = out.size();
  while (i < n) {
    char c = out[i];
    // A quoted string is stepped over unchanged, so a ';' or comment mark inside it, such as in an
    // #include name, is kept. An unclosed quote ends at the line end.
    if (c == '"') {
      for (++i; i < n && out[i] != '"' && out[i] != '\n'; ++i) {
      }
      if (i < n && out[i] == '"') ++i;
    } else if (c == ';') {
      while (i < n && out[i] != '\n') out[i++] = ' ';
    } else if (size_t past = blankCommentAt(&out, i); past != i) {
      // blankCommentAt returned a position past i, so reading goes on after what it blanked.
      i = past;
    } else {
      // Carriage returns and NUL bytes become spaces, so lines ending in "\r\n" read like lines
      // ending in "\n".
      if (c == '\r' || c == '\0') out[i] = ' ';
      ++i;
    }
  }
  return out;
}

std::string trim(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && isspace((unsigned char)text[a])) ++a;
  while (b > a && isspace((unsigned char)text[b - 1])) --b;
  return text.substr(a, b - a);
}

// Reads an identifier at text[*i]; empty when there is none.
std::string readIdent(const std::string& text, size_t* i) {
  // When text[*i] cannot start a name, *i is left unchanged and the result is empty; callers test
  // for that.
  size_t start = *i;
  if (*i < text.size() && isIdentStart(text[*i]))
    while (*i < text.size() && isIdentChar(text[*i])) ++*i;
  return text.substr(start, *i - start);
}

void skipSpaces(const std::string& text, size_t* i) {
  while (*i < text.size() && isspace((unsigned char)text[*i])) ++*i;
}

// Where one expansion stands: the file and line it is for and the macros being expanded.
struct Expansion {
  // disabled is a stack of the macros whose expansion is being rescanned; it points into
  // s->macros, which is not changed while a line is expanded.
  State* s;
  int file, line;
  std::vector<const Macro*> disabled;
};

// Declared ahead because substitute expands arguments with expand and expand calls substitute.
bool expand(Expansion* e, const std::string& in, int depth, std::string* out);

// Counts `bytes` of made text against the file's bounds; false when they are passed.
bool charge(Expansion* e, size_t bytes, size_t made) {
  // work adds up over the whole run, and made is the length of the text being built. Each stops
  // expansion, so a macro that doubles its text at each level is refused before it can fill
  // memory.
  e->s->work += bytes;
  if (made > (size_t)SHADER_SOURCE_MAX_BYTES || e->s->work > kExpansionWork) {
    stop(e->s, e->file, e->line,
         ("macros expand to more than " + std::to_string(SHADER_SOURCE_MAX_BYTES) + " bytes; refused").c_str());
    return false;
  }
  return true;
}

// The arguments of a call whose '(' is at in[*i]; *i ends after the ')'. False when unclosed.
bool readArguments(const std::string& in, size_t* i, std::vector<std::string>* arguments) {
  // depth counts inner parentheses, so only a top-level comma splits: "(a, (b, c))" gives "a" and
  // "(b, c)". A ')' at depth 0 closes the call, and "()" gives one empty argument.
  int depth = 0;
  std::string current;
  for (++*i; *i < in.size(); ++*i) {
    char c = in[*i];
    if (c == '(') depth++;
    if (c == ')' && depth-- == 0) {
      ++*i;
      arguments->push_back(trim(current));
      return true;
    }
    if (c == ',' && depth == 0) {
      arguments->push_back(trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  return false;
}

// Whether body[start..end) stands beside a "##".
bool besidePaste(const std::string& body, size_t start, size_t end) {
  // Looks left past spaces for a "##" that ends there and right past spaces for one that starts
  // there. For "x ## y", both x and y are beside a paste.
  size_t before = start;
  while (before > 0 && isspace((unsigned char)body[before - 1])) --before;
  size_t after = end;
  while (after < body.size() && isspace((unsigned char)body[after])) ++after;
  return (before >= 2 && body.compare(before - 2, 2, "##") == 0) || body.compare(after, 2, "##") == 0;
}

// The body of `macro` with its parameters replaced (expanded, except beside ##) and the ##
// joins made.
bool substitute(Expansion* e, const Macro& macro, const std::vector<std::string>& arguments, int depth,
                std::string* out) {
  // Names that are not parameters are copied as written; the rescan in expand handles them later.
  // An argument is expanded fully at depth + 1 before it is put in, unless it stands beside ##,
  // where it goes in as written.
  const std::string& body = macro.body;
  std::string made;
  for (size_t i = 0; i < body.size();) {
    if (!isIdentStart(body[i])) {
      made += body[i++];
      continue;
    }
    size_t start = i;
    std::string name = readIdent(body, &i);
    size_t k = 0;
    while (k < macro.parameters.size() && macro.parameters[k] != name) ++k;
    if (k == macro.parameters.size()) {
      made += name;
    } else if (besidePaste(body, start, i)) {
      made += arguments[k];
    } else {
      std::string expanded;
      if (!expand(e, arguments[k], depth + 1, &expanded)) return false;
      made += expanded;
    }
    // Charged per name, so a body made of many parameters counts against the work bound as it
    // grows.
    if (!charge(e, name.size(), made.size())) return false;
  }
  // "a ## b" joins a and b.
  for (size_t at = made.find("##"); at != std::string::npos; at = made.find("##", at)) {
    // Spaces on both sides are removed with the "##". For "a ## b" the text becomes "ab", and the
    // search goes on from the join point, so "a ## b ## c" gives "abc".
    size_t a = at, b = at + 2;
    while (a > 0 && isspace((unsigned char)made[a - 1])) --a;
    while (b < made.size() && isspace((unsigned char)made[b])) ++b;
    made.erase(a, b - a);
    at = a;
  }
  *out = made;
  return true;
}

// Expands the macros in `in` onto `out`. A macro is not expanded again inside its own
// expansion, so a macro that names itself stops there, as in C.
bool expand(Expansion* e, const std::string& in, int depth, std::string* out) {
  // Depth rises by one for each rescan and each argument expansion, so a chain of macros that name
  // the next one ends here.
  if (depth > ASM_NESTING_MAX) {
    stop(e->s, e->file, e->line,
         ("macros nest more than " + std::to_string(ASM_NESTING_MAX) + " deep; refused").c_str());
    return false;
  }
  for (size_t i = 0; i < in.size();) {
    char c = in[i];
    // A number is copied whole, so the "e" of "1e5" or the "x1F" of "0x1F" is never taken for a
    // macro name. A sign after e or E belongs to the number, as in "1e-3".
    if (isdigit((unsigned char)c) || (c == '.' && i + 1 < in.size() && isdigit((unsigned char)in[i + 1]))) {
      // A number, "1e-3" and "0x1F" included, is never a name.
      size_t start = i;
      while (i < in.size() && (isIdentChar(in[i]) || in[i] == '.' ||
                               ((in[i] == '+' || in[i] == '-') && (in[i - 1] == 'e' || in[i - 1] == 'E'))))
        ++i;
      *out += in.substr(start, i - start);
    } else if (c == '"') {
      // A quoted string is copied as written. An unclosed one runs to the end of the text.
      size_t end = in.find('"', i + 1);
      end = end == std::string::npos ? in.size() : end + 1;
      *out += in.substr(i, end - i);
      i = end;
    } else if (isIdentStart(c)) {
      std::string name = readIdent(in, &i);
      auto found = e->s->macros.find(name);
      const Macro* macro = found == e->s->macros.end() ? nullptr : &found->second;
      bool disabled = false;
      // A macro already being expanded on the stack is copied as a plain name, which ends
      // self-reference.
      for (const Macro* d : e->disabled) disabled |= d == macro;
      if (!macro || disabled) {
        *out += name;
      } else {
        std::vector<std::string> arguments;
        if (macro->function) {
          // Spaces may stand between the name and '('.
          size_t open = i;
          skipSpaces(in, &open);
          if (open >= in.size() || in[open] != '(') {
            *out += name;  // a function-like macro's name without a call is only a name
            continue;
          }
          i = open;
          if (!readArguments(in, &i, &arguments)) {
            fail(e->s, e->file, e->line, "the call of the macro '%s' is not closed on its line", name.c_str());
            return false;
          }
          // "F()" reads as one empty argument; for a macro with no parameters that means none.
          if (arguments.size() == 1 && arguments[0].empty() && macro->parameters.empty()) arguments.clear();
          // For example, a macro with parameters (a, b) called as F(1) is refused here.
          if (arguments.size() != macro->parameters.size()) {
            fail(e->s, e->file, e->line, "the macro '%s' takes %zu arguments, not %zu", name.c_str(),
                 macro->parameters.size(), arguments.size());
            return false;
          }
        }
        // The substituted body is rescanned with this macro disabled. It is popped afterwards, so
        // a later use on the same line expands again; "#define A A+1" turns A into "A+1".
        std::string body;
        if (!substitute(e, *macro, arguments, depth, &body)) return false;
        e->disabled.push_back(macro);
        bool ok = expand(e, body, depth + 1, out);
        e->disabled.pop_back();
        if (!ok) return false;
      }
    } else {
      *out += c;
      ++i;
    }
    // Charged once per step of the input, so long lines of plain text also count toward the bound.
    if (!charge(e, 1, out->size())) return false;
  }
  return true;
}

// An integer expression of #if, read by precedence.
struct ExpressionReader {
  // Holds a reference, so the text must outlive the reader. bad latches and problem keeps the
  // first fault only.
  const std::string& text;
  size_t at = 0;
  bool bad = false;
  std::string problem;

  explicit ExpressionReader(const std::string& t) : text(t) {}

  void spaces() { skipSpaces(text, &at); }
  // Skips spaces first. A one-character operator does not match the start of a longer one, so at
  // "<<" take("<") fails and the shift level gets it, and "!" does not match "!=".
  bool take(const char* op) {
    spaces();
    size_t n = strlen(op);
    if (text.compare(at, n, op) != 0) return false;
    // "<" is not the start of "<<" or "<=", "&" not of "&&", and so on.
    if (n == 1 && at + 1 < text.size() && strchr("<>&|=", op[0]) && (text[at + 1] == op[0] || text[at + 1] == '='))
      return false;
    if (n == 1 && op[0] == '!' && at + 1 < text.size() && text[at + 1] == '=') return false;
    at += n;
    return true;
  }
  // Returns 0 so that the callers can unwind normally; evaluate checks bad once at the end.
  int64_t failWith(const char* why) {
    if (!bad) problem = why;
    bad = true;
    return 0;
  }

  // Unary operators are read here, so "-" applies to the next primary and "- -1" gives 1.
  int64_t primary() {
    spaces();
    if (at >= text.size()) return failWith("the expression ends too early");
    char c = text[at];
    if (take("(")) {
      int64_t v = conditional();
      if (!take(")")) return failWith("a ')' is missing");
      return v;
    }
    // Negation is done in unsigned arithmetic, so negating the smallest value wraps instead of
    // overflowing.
    if (take("-")) return (int64_t)(0 - (uint64_t)unary());
    if (take("+")) return unary();
    if (take("!")) return !unary();
    if (take("~")) return ~unary();
    if (isdigit((unsigned char)c)) {
      uint64_t v = 0;
      int base = 10;
      // "0x" starts a hexadecimal number, and any other leading 0 starts an octal one: "010" is 8
      // and "08" fails because 8 is not below base 8. Values too large for 64 bits wrap.
      if (c == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X')) base = 16, at += 2;
      else if (c == '0') base = 8;
      size_t start = at;
      while (at < text.size() && isxdigit((unsigned char)text[at])) {
        int d = isdigit((unsigned char)text[at]) ? text[at] - '0' : tolower((unsigned char)text[at]) - 'a' + 10;
        if (d >= base) return failWith("a number is not written right");
        v = v * base + d;
        ++at;
      }
      // "0x" with no digits after it is refused.
      if (base == 16 && at == start) return failWith("a number is not written right");
      while (at < text.size() && strchr("uUlL", text[at])) ++at;
      // Suffixes u, U, l and L are skipped. A letter or '.' after the digits, as in "1.5", makes
      // the number unreadable.
      if (at < text.size() && (isIdentChar(text[at]) || text[at] == '.')) return failWith("only whole numbers are read");
      return (int64_t)v;
    }
    // By now every macro has been expanded, so any name left counts as 0, as in C.
    if (isIdentStart(c)) {
      readIdent(text, &at);  // a name that is no macro counts as 0
      return 0;
    }
    return failWith("the expression cannot be read");
  }
  int64_t unary() { return primary(); }
  // Precedence climbing: each level reads operands at the next tighter level and loops, so
  // operators bind to the left. "1 + 2 * 3" reads 1 at level 8, takes "+", gets 6 from level 9 and
  // gives 7.
  int64_t binary(int level) {
    // Operators from the loosest binding to the tightest.
    static const char* const kLevels[][4] = {{"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="},
                                             {"<=", ">=", "<", ">"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    if (level == 10) return unary();
    int64_t left = binary(level + 1);
    for (;;) {
      const char* matched = nullptr;
      // Each row holds up to four operators; unused entries are null. The first one that matches
      // is used.
      for (const char* op : kLevels[level])
        if (op && !matched && take(op)) matched = op;
      // Stops at the first fault, so the text after it is not read.
      if (!matched || bad) return left;
      int64_t right = binary(level + 1);
      // Arithmetic is done on unsigned copies so that overflow wraps. Shift counts keep only their
      // low six bits, so "1 << 64" is 1.
      uint64_t l = (uint64_t)left, r = (uint64_t)right;
      std::string op = matched;
      if (op == "||") left = left || right;
      else if (op == "&&") left = left && right;
      else if (op == "|") left = (int64_t)(l | r);
      else if (op == "^") left = (int64_t)(l ^ r);
      else if (op == "&") left = (int64_t)(l & r);
      else if (op == "==") left = left == right;
      else if (op == "!=") left = left != right;
      else if (op == "<=") left = left <= right;
      else if (op == ">=") left = left >= right;
      else if (op == "<") left = left < right;
      else if (op == ">") left = left > right;
      else if (op == "<<") left = (int64_t)(l << (r & 63));
      else if (op == ">>") left = left >> (r & 63);
      else if (op == "+") left = (int64_t)(l + r);
      else if (op == "-") left = (int64_t)(l - r);
      else if (op == "*") left = (int64_t)(l * r);
      else if (right == 0) return failWith("division by zero");
      else if (left == INT64_MIN && right == -1) left = op == "/" ? INT64_MIN : 0;
      else left = op == "/" ? left / right : left % right;
    }
  }
  // Right-associative: "a ? b : c ? d : e" groups the second ?: as the else part. Both branches
  // are read and evaluated before one is chosen.
  int64_t conditional() {
    int64_t condition = binary(0);
    if (bad || !take("?")) return condition;
    int64_t a = conditional();
    if (!take(":")) return failWith("a ':' is missing");
    int64_t b = conditional();
    return condition ? a : b;
  }
};

// "defined NAME" and "defined(NAME)" as 1 or 0, before the macros are expanded.
bool replaceDefined(State* s, int file, int line, const std::string& in, std::string* out) {
  for (size_t i = 0; i < in.size();) {
    if (!isIdentStart(in[i])) {
      *out += in[i++];
      continue;
    }
    std::string word = readIdent(in, &i);
    if (word != "defined") {
      *out += word;
      continue;
    }
    skipSpaces(in, &i);
    bool parenthesis = i < in.size() && in[i] == '(';
    if (parenthesis) ++i, skipSpaces(in, &i);
    std::string name = readIdent(in, &i);
    if (parenthesis) skipSpaces(in, &i);
    if (name.empty() || (parenthesis && (i >= in.size() || in[i++] != ')'))) {
      fail(s, file, line, "'defined' wants a macro name");
      return false;
    }
    *out += s->macros.count(name) ? " 1 " : " 0 ";
  }
  return true;
}

// The value of the expression of #if or #elif.
bool evaluate(State* s, int file, int line, const std::string& text, bool* value) {
  // Steps run in order: defined is replaced, then macros are expanded, then the integer expression
  // is read. The whole expanded text must be used, so "1 2" is refused.
  std::string withDefined, expanded;
  if (!replaceDefined(s, file, line, text, &withDefined)) return false;
  Expansion e{s, file, line, {}};
  if (!expand(&e, withDefined, 0, &expanded)) return false;
  ExpressionReader reader(expanded);
  int64_t v = reader.conditional();
  reader.spaces();
  if (!reader.bad && reader.at != expanded.size()) reader.failWith("there is more after the expression");
  if (reader.bad) {
    fail(s, file, line, "#if: %s: \"%s\"", reader.problem.c_str(), trim(text).c_str());
    return false;
  }
  *value = v != 0;
  return true;
}

// #define NAME body, #define NAME(a, b) body.
void define(State* s, int file, int line, const std::string& rest) {
  // A macro is function-like only when '(' follows the name with no space: "#define F (x)" is
  // object-like with the body "(x)". A second #define of a name replaces the first without a
  // message.
  size_t i = 0;
  skipSpaces(rest, &i);
  std::string name = readIdent(rest, &i);
  if (name.empty()) {
    fail(s, file, line, "#define wants a name");
    return;
  }
  Macro macro;
  if (i < rest.size() && rest[i] == '(') {
    macro.function = true;
    // The parameter list ends at the first ')' after the name.
    size_t close = rest.find(')', i);
    if (close == std::string::npos) {
      fail(s, file, line, "the parameters of the macro '%s' are not closed", name.c_str());
      return;
    }
    std::string list = rest.substr(i + 1, close - i - 1);
    i = close + 1;
    if (!trim(list).empty()) {
      size_t start = 0;
      for (;;) {
        size_t comma = list.find(',', start);
        std::string parameter = trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        size_t end = 0;
        // Each comma-separated entry must be exactly one name, so "a b", "1" and an empty entry
        // such as in "(a,)" are refused.
        if (readIdent(parameter, &end) != parameter || parameter.empty()) {
          fail(s, file, line, "the macro '%s' has a parameter that is not a name: \"%s\"", name.c_str(),
               parameter.c_str());
          return;
        }
        macro.parameters.push_back(parameter);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
  }
  macro.body = trim(rest.substr(i));
  s->macros[name] = macro;
}

void processFile(State* s, const std::string& text, int file, const std::string& folder, int depth);

// The folder part of a path, with its last '/'; empty for a name without one.
std::string folderOf(const std::string& path) {
  // Both '/' and '\' count as separators, and the result keeps the separator so that a file name
  // can be appended directly.
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// #include "name": beside the including file, then in each folder given.
void include(State* s, int file, int line, const std::string& rest, const std::string& folder, int depth) {
  // A name not starting with a quote or '<' is macro-expanded first, so "#include NAME" works when
  // NAME expands to a quoted name.
  std::string spec = trim(rest);
  if (spec.empty() || !(spec[0] == '"' || spec[0] == '<')) {
    Expansion e{s, file, line, {}};
    std::string expanded;
    if (!expand(&e, spec, 0, &expanded)) return;
    spec = trim(expanded);
  }
  char close = spec.empty() ? 0 : spec[0] == '"' ? '"' : spec[0] == '<' ? '>' : 0;
  size_t end = close ? spec.find(close, 1) : std::string::npos;
  // Refuses an unclosed name, an empty one ("" or <>), and anything after the closing mark.
  if (end == std::string::npos || end == 1 || !trim(spec.substr(end + 1)).empty()) {
    fail(s, file, line, "#include wants a file name in quotes or <>: \"%s\"", trim(rest).c_str());
    return;
  }
  std::string name = spec.substr(1, end - 1);
  // Depth is checked before the total is counted. Both bounds stop the whole run, not just this
  // include.
  if (depth >= ASM_NESTING_MAX) {
    stop(s, file, line, ("includes nest more than " + std::to_string(ASM_NESTING_MAX) +
                         " deep (a file that includes itself?); refused").c_str());
    return;
  }
  if (++s->includes > ASM_INCLUDES_MAX) {
    stop(s, file, line, ("more than " + std::to_string(ASM_INCLUDES_MAX) + " includes; refused").c_str());
    return;
  }
  // The including file's folder is searched first, then each given folder with a '/' added where
  // it lacks one. The quoted form and the <> form are searched alike.
  std::vector<std::string> places = {folder};
  for (const std::string& f : *s->folders) places.push_back(f.empty() || f.back() == '/' ? f : f + "/");
  for (const std::string& place : places) {
    // A name starting with '/' or '\' is used as it is in every place.
    bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    char resolved[4096];
    if (!resolveDataPath(((absolute ? std::string() : place) + name).c_str(), resolved, sizeof resolved)) continue;
    std::string content;
    PlainFileRead read = readPlainFile(resolved, SHADER_SOURCE_MAX_BYTES, &content);
    // A file found but not plain, or too large, ends the search with a fault. Any other failed
    // read goes on to the next place.
    if (read == PLAIN_FILE_NOT_PLAIN) {
      fail(s, file, line, "'%s' is not a plain file; refused", resolved);
      return;
    }
    if (read == PLAIN_FILE_TOO_LARGE) {
      fail(s, file, line, "'%s' is larger than %d bytes; refused", resolved, SHADER_SOURCE_MAX_BYTES);
      return;
    }
    if (read != PLAIN_FILE_READ) continue;
    if (content.size() >= 3 && content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
    // The new index is the last entry of files; emit records it for each line, and fail uses it to
    // name the file.
    s->out->files.push_back(resolved);
    processFile(s, content, (int)s->out->files.size() - 1, folderOf(resolved), depth + 1);
    return;
  }
  fail(s, file, line, "cannot find the include file '%s'", name.c_str());
}

// Adds one line of text made from `file`'s line `line`.
void emit(State* s, int file, int line, const std::string& text) {
  // Each output line records the file and line it came from, so output line k maps to lines[k -
  // 1]; asmMessagesAtSource relies on this.
  if (s->out->text.size() + text.size() + 1 > (size_t)SHADER_SOURCE_MAX_BYTES) {
    stop(s, file, line, ("the preprocessed text is larger than " + std::to_string(SHADER_SOURCE_MAX_BYTES) +
                         " bytes; refused").c_str());
    return;
  }
  s->out->text += text;
  s->out->text += '\n';
  s->out->lines.push_back({file, line});
}

// One directive; `conditionals` are the file's open #if.
void directive(State* s, int file, int line, const std::string& text, const std::string& folder, int depth,
               std::vector<Conditional>* conditionals) {
  // processFile passes only lines whose first non-blank character is '#', so find never fails
  // here.
  size_t i = text.find('#') + 1;
  skipSpaces(text, &i);
  std::string name = readIdent(text, &i);
  std::string rest = text.substr(i);
  bool active = conditionals->empty() || conditionals->back().active;
  // Inside a branch not read, the #if is still pushed, with active and taken false, so that its
  // #endif closes it and not the outer one.
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    bool value = false;
    if (active && name == "if") {
      if (!evaluate(s, file, line, rest, &value)) value = false;
    } else if (active) {
      size_t k = 0;
      skipSpaces(rest, &k);
      std::string macro = readIdent(rest, &k);
      if (macro.empty()) fail(s, file, line, "#%s wants a macro name", name.c_str());
      value = (s->macros.count(macro) != 0) == (name == "ifdef");
    }
    // A value is kept only when the enclosing text is read.
    conditionals->push_back({active, active && value, active && value, false, line});
  } else if (name == "elif" || name == "else") {
    if (conditionals->empty() || conditionals->back().seenElse) {
      fail(s, file, line, "#%s without #if", name.c_str());
      return;
    }
    Conditional& c = conditionals->back();
    bool value = name == "else";
    // An #elif is evaluated only when its enclosing text is read and no earlier branch was taken.
    // A failed evaluation counts as false.
    if (name == "elif" && c.parentActive && !c.taken && !evaluate(s, file, line, rest, &value)) value = false;
    c.seenElse = name == "else";
    // Of all the branches of one #if, at most one is read, and never one inside text that is not
    // read.
    c.active = c.parentActive && !c.taken && value;
    c.taken = c.taken || c.active;
  } else if (name == "endif") {
    if (conditionals->empty()) fail(s, file, line, "#endif without #if");
    else conditionals->pop_back();
  } else if (!active) {
    // Directives in a branch not taken are not read.
  } else if (name == "define") {
    define(s, file, line, rest);
  } else if (name == "undef") {
    size_t k = 0;
    skipSpaces(rest, &k);
    // Undefining a name that is no macro does nothing.
    s->macros.erase(readIdent(rest, &k));
  } else if (name == "include") {
    include(s, file, line, rest, folder, depth);
  } else if (name == "error") {
    // #error counts as a fault and quotes the rest of its line.
    fail(s, file, line, "#error %s", trim(rest).c_str());
  } else if (name == "pragma" || name == "line" || name.empty()) {
    // Compiler hints and line renumbering change nothing in the program.
  } else {
    fail(s, file, line, "unknown preprocessor line \"#%s\"", name.c_str());
  }
}

// Reads one file's lines: directives, and the other lines of branches taken, expanded.
void processFile(State* s, const std::string& raw, int file, const std::string& folder, int depth) {
  // Each file has its own #if stack, so an #if must be closed in the file that opened it.
  std::string text = withoutComments(raw);
  std::vector<Conditional> conditionals;
  int line = 0;
  for (size_t start = 0; start < text.size() && !s->stopped;) {
    // A line ending in '\' goes on with the next one.
    std::string logical;
    // first is the first physical line of the logical line; messages and emitted lines use it.
    int first = line + 1;
    for (;;) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      ++line;
      std::string piece = text.substr(start, end - start);
      start = end + 1;
      size_t last = piece.find_last_not_of(" \t");
      // A '\' that is last on a line, with only spaces or tabs after it, joins the next line with
      // a space. It does not join on the file's last line.
      if (last != std::string::npos && piece[last] == '\\' && start < text.size()) {
        logical += piece.substr(0, last) + " ";
        continue;
      }
      logical += piece;
      break;
    }
    size_t firstChar = logical.find_first_not_of(" \t\f\v");
    bool active = conditionals.empty() || conditionals.back().active;
    if (firstChar != std::string::npos && logical[firstChar] == '#') {
      directive(s, file, first, logical, folder, depth, &conditionals);
      // A directive still emits an empty line, so that output lines keep step with the file's
      // lines.
      emit(s, file, first, "");
    } else if (active) {
      Expansion e{s, file, first, {}};
      std::string expanded;
      // The fault is already recorded, so the line is emitted empty to keep the line count.
      if (!expand(&e, logical, 0, &expanded)) expanded.clear();
      emit(s, file, first, expanded);
    } else {
      emit(s, file, first, "");
    }
    // Lines joined by '\' each add an empty line, so a file of n lines always emits n lines.
    for (int joined = first; joined < line; ++joined) emit(s, file, joined + 1, "");
  }
  if (!conditionals.empty() && !s->stopped)
    fail(s, file, conditionals.back().line, "this #if has no #endif in its file");
}

}  // namespace

// Clears out first; files[0] is the shader file name, and a null name becomes empty.
int preprocessD3DAssembly(const char* source, size_t length, const char* fileName,
                          const std::vector<std::string>& folders, AsmPreprocessed* out, std::string* errors) {
  *out = AsmPreprocessed();
  std::string name = fileName ? fileName : "";
  out->files.push_back(name);
  State s;
  s.folders = &folders;
  s.out = out;
  s.errors = errors;
  // A null source is read as empty text.
  processFile(&s, std::string(source ? source : "", source ? length : 0), 0, folderOf(name), 0);
  return s.failed ? -1 : 0;
}

std::string asmMessagesAtSource(const std::string& messages, const AsmPreprocessed& source) {
  std::string result;
  for (size_t start = 0; start < messages.size();) {
    size_t end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    std::string line = messages.substr(start, end - start);
    start = end + 1;
    int number = 0, used = 0;
    // %n is set only when the whole "line %d: " prefix matched, so used > 0 confirms it. A message
    // without that prefix, or with N outside the recorded lines, is kept as it stands.
    if (sscanf(line.c_str(), "line %d: %n", &number, &used) == 1 && used > 0 && number >= 1 &&
        (size_t)number <= source.lines.size()) {
      const AsmSourceLine& from = source.lines[number - 1];
      std::string file = from.file > 0 ? source.files[from.file] + " " : "";
      line = file + "line " + std::to_string(from.line) + ": " + line.substr(used);
    }
    result += line + "\n";
  }
  return result;
}
