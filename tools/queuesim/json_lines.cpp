// json_lines: reads standard input, checks that it is exactly one JSON value as RFC 8259
// defines it (no NaN, no trailing commas, no leading zeros, nothing after the value but
// white space), and prints each scalar in it as one line path=value: the members of an
// object joined by '.', the elements of an array as [i], numbers and literals as
// written, strings without their quotes (escapes left as written). Exit status 0 for
// JSON, 1 otherwise with the reason on stderr.
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>

namespace {

// A recursive-descent parser over one text held in memory: each method starts at at_, moves it
// past what it accepted and returns false on the first error, which every caller passes straight
// up. Lines are collected as scalars are met, so after a failure Lines() may hold those read
// before the error.
class Reader {
 public:
  explicit Reader(std::string text) : text_(std::move(text)) {}

  // Meant for one call per Reader, since neither at_ nor lines_ is reset.
  bool Document() {
    Space();
    if (!Value("")) return false;
    Space();
    if (at_ != text_.size()) return Fail("text after the value");
    return true;
  }
  [[nodiscard]] const std::string& Lines() const { return lines_; }
  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  // Returns false so that a caller can report and give up in one statement. The offset is where
  // reading stood, which for a bad escape or control character is just past it.
  bool Fail(const char* why) {
    error_ = std::string(why) + " at offset " + std::to_string(at_);
    return false;
  }
  [[nodiscard]] bool More() const { return at_ < text_.size(); }
  // The '\0' at the end matches no token, so callers can test the next character without checking
  // for the end first.
  [[nodiscard]] char Peek() const { return More() ? text_[at_] : '\0'; }
  void Space() {
    while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
  }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }
  static bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  // A scalar that is the whole document has an empty path: 42 prints as "=42".
  void Emit(const std::string& path, const std::string& value) { lines_ += path + "=" + value + "\n"; }

  bool Value(const std::string& path) {
    const char c = Peek();
    if (c == '{') return Object(path);
    if (c == '[') return Array(path);
    if (c == '"') {
      std::string s;
      if (!String(s)) return false;
      Emit(path, s);
      return true;
    }
    if (c == '-' || Digit(c)) return Number(path);
    for (const char* word : {"true", "false", "null"}) {
      const std::string w = word;
      // Only the word's own length is compared, so "truex" passes here and the x is refused by
      // whoever reads next.
      if (text_.compare(at_, w.size(), w) == 0) {
        at_ += w.size();
        Emit(path, w);
        return true;
      }
    }
    return Fail("no JSON value");
  }

  bool Object(const std::string& path) {
    ++at_;
    Space();
    if (Peek() == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      Space();
      if (Peek() != '"') return Fail("a member name must be a string");
      std::string name;
      if (!String(name)) return false;
      Space();
      if (Peek() != ':') return Fail("':' expected");
      ++at_;
      Space();
      // The path grows on the way down: {"a":{"b":[1,2]}} gives a.b[0]=1 and a.b[1]=2. Empty
      // objects and arrays give no line.
      if (!Value(path.empty() ? name : path + "." + name)) return false;
      Space();
      if (Peek() == ',') {
        ++at_;
        // Back at the top a quote is required, so a comma before '}' is an error.
        continue;
      }
      if (Peek() == '}') {
        ++at_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  bool Array(const std::string& path) {
    ++at_;
    Space();
    if (Peek() == ']') {
      ++at_;
      return true;
    }
    for (std::size_t i = 0;; ++i) {
      Space();
      // After a comma a ']' is no value, which refuses a trailing comma.
      if (!Value(path + "[" + std::to_string(i) + "]")) return false;
      Space();
      if (Peek() == ',') {
        ++at_;
        continue;
      }
      if (Peek() == ']') {
        ++at_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }

  bool String(std::string& out) {
    ++at_;
    while (More()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      // Without the cast, bytes of UTF-8 text would be negative where char is signed, and be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      out += c;
      if (c == '\\') {
        if (!More()) break;
        // Taking the escaped character here keeps \" from ending the string.
        const char e = text_[at_++];
        out += e;
        if (e == 'u') {
          for (int k = 0; k < 4; ++k) {
            if (!Hex(Peek())) return Fail("bad \\u escape");
            out += text_[at_++];
          }
        } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
          return Fail("bad escape");
        }
      }
    }
    return Fail("unterminated string");
  }

  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  bool Number(const std::string& path) {
    const std::size_t start = at_;
    if (Peek() == '-') ++at_;
    // A leading 0 stands alone: in 01 the number ends after the 0, and the 1 fails in the caller.
    if (Peek() == '0') {
      ++at_;
    } else if (Digit(Peek())) {
      while (Digit(Peek())) ++at_;
    } else {
      return Fail("digit expected");
    }
    if (Peek() == '.') {
      ++at_;
      if (!Digit(Peek())) return Fail("digit expected after '.'");
      while (Digit(Peek())) ++at_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!Digit(Peek())) return Fail("digit expected in the exponent");
      while (Digit(Peek())) ++at_;
    }
    // The text is copied, never converted, so no digits are lost and no size overflows.
    Emit(path, text_.substr(start, at_ - start));
    return true;
  }

  std::string text_;
  std::size_t at_ = 0;
  std::string lines_;
  std::string error_;
};

}  // namespace

int main() {
  // Stream-buffer iterators keep white space, which strings and error offsets need.
  std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  Reader reader(std::move(text));
  if (!reader.Document()) {
    std::fprintf(stderr, "json_lines: not JSON: %s\n", reader.Error().c_str());
    return 1;
  }
  // Printed only once the whole text has passed, so bad input leaves stdout empty.
  std::fputs(reader.Lines().c_str(), stdout);
  return 0;
}
