#include "platform/rtti/FormText.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/rtti/Errors.h"
#include "platform/text/Text.h"

namespace orv {

namespace {

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Parser {
 public:
  explicit Parser(std::string_view text) : FText(text) {
    if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;  // a byte-order mark is no content
  }

  FormObject Root() {
    FormObject root = Object();
    SkipBlanks();
    if (FPos < FText.size()) Fail("Text after the root object's end");
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw EParserError("Line " + std::to_string(FLine) + ": " + what);
  }

  void SkipBlanks() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\n') ++FLine;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
      ++FPos;
    }
  }

  char Peek() {
    SkipBlanks();
    return FPos < FText.size() ? FText[FPos] : '\0';
  }

  void Expect(char c) {
    if (Peek() != c) Fail(std::string("'") + c + "' expected");
    ++FPos;
  }

  // An identifier, dotted parts included ("Font.Height", "Module.DataSource1").
  std::string Ident() {
    if (!IsIdentStart(Peek())) Fail("Identifier expected");
    const std::size_t start = FPos;
    while (FPos < FText.size() &&
           (IsIdentChar(FText[FPos]) || (FText[FPos] == '.' && FPos + 1 < FText.size() && IsIdentStart(FText[FPos + 1]))))
      ++FPos;
    return std::string(FText.substr(start, FPos - start));
  }

  bool AtKeyword(std::string_view word) {
    if (!IsIdentStart(Peek())) return false;
    std::size_t end = FPos;
    while (end < FText.size() && IsIdentChar(FText[end])) ++end;
    return SameText(FText.substr(FPos, end - FPos), word);
  }

  FormObject Object() {
    FormObject obj;
    obj.Line = (SkipBlanks(), FLine);
    const std::string keyword = Ident();
    if (SameText(keyword, "object"))
      obj.Type = FormObject::Kind::Object;
    else if (SameText(keyword, "inherited"))
      obj.Type = FormObject::Kind::Inherited;
    else if (SameText(keyword, "inline"))
      obj.Type = FormObject::Kind::Inline;
    else
      Fail("'object' expected but '" + keyword + "' found");
    std::string first = Ident();
    if (Peek() == ':') {
      ++FPos;
      obj.Name = std::move(first);
      obj.ClassName = Ident();
    } else {
      obj.ClassName = std::move(first);
    }
    if (Peek() == '[') {
      ++FPos;
      obj.Index = static_cast<int>(Number().Int);
      Expect(']');
    }
    while (true) {
      if (Peek() == '\0') Fail("'end' expected for " + obj.Name);
      if (AtKeyword("end")) {
        Ident();
        return obj;
      }
      if (AtKeyword("object") || AtKeyword("inherited") || AtKeyword("inline")) {
        obj.Children.push_back(Object());
        continue;
      }
      obj.Props.push_back(Property());
    }
  }

  FormProperty Property() {
    FormProperty prop;
    prop.Line = (SkipBlanks(), FLine);
    prop.Name = Ident();
    Expect('=');
    prop.Value = ParseValue();
    return prop;
  }

  FormValue ParseValue() {
    const char c = Peek();
    FormValue v;
    v.Line = FLine;
    if (c == '\'' || c == '#') {
      v.Type = FormValue::Kind::String;
      v.Text = JoinedString();
    } else if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
      FormValue n = Number();
      n.Line = v.Line;
      return n;
    } else if (IsIdentStart(c)) {
      v.Type = FormValue::Kind::Ident;
      v.Text = Ident();
    } else if (c == '[') {
      ++FPos;
      v.Type = FormValue::Kind::Set;
      if (Peek() != ']') {
        while (true) {
          v.Elements.push_back(Ident());
          if (Peek() != ',') break;
          ++FPos;
        }
      }
      Expect(']');
    } else if (c == '(') {
      ++FPos;
      v.Type = FormValue::Kind::List;
      while (Peek() != ')') {
        if (Peek() == '\0') Fail("')' expected");
        v.Items.push_back(ParseValue());
      }
      ++FPos;
    } else if (c == '{') {
      ++FPos;
      v.Type = FormValue::Kind::Binary;
      v.Text = Binary();
    } else if (c == '<') {
      ++FPos;
      v.Type = FormValue::Kind::Collection;
      while (Peek() != '>') {
        FormCollectionItem item;
        item.Line = FLine;
        if (!AtKeyword("item")) Fail("'item' expected");
        Ident();
        while (!AtKeyword("end")) {
          if (Peek() == '\0') Fail("'end' expected for the collection item");
          item.Props.push_back(Property());
        }
        Ident();
        v.CollectionItems.push_back(std::move(item));
      }
      ++FPos;
    } else {
      Fail(c ? std::string("Invalid value starting with '") + c + "'" : "Value expected");
    }
    return v;
  }

  FormValue Number() {
    SkipBlanks();
    FormValue v;
    v.Line = FLine;
    bool negative = false;
    if (FPos < FText.size() && (FText[FPos] == '-' || FText[FPos] == '+')) negative = FText[FPos++] == '-';
    if (FPos < FText.size() && FText[FPos] == '$') {
      ++FPos;
      const std::size_t start = FPos;
      while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
      std::uint64_t u = 0;
      const auto r = std::from_chars(FText.data() + start, FText.data() + FPos, u, 16);
      if (FPos == start || r.ec != std::errc()) Fail("Invalid hexadecimal number");
      v.Int = negative ? -static_cast<std::int64_t>(u) : static_cast<std::int64_t>(u);
      return v;
    }
    const std::size_t start = FPos;
    while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    bool isFloat = false;
    if (FPos < FText.size() && FText[FPos] == '.') {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      isFloat = true;
      ++FPos;
      if (FPos < FText.size() && (FText[FPos] == '-' || FText[FPos] == '+')) ++FPos;
      while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    }
    if (FPos == start) Fail("Number expected");
    if (FPos < FText.size() && IsIdentChar(FText[FPos])) Fail("Invalid number");
    const std::string digits(FText.substr(start, FPos - start));
    if (isFloat) {
      v.Type = FormValue::Kind::Float;
      v.Float = std::strtod(digits.c_str(), nullptr) * (negative ? -1 : 1);
      return v;
    }
    v.Type = FormValue::Kind::Integer;
    std::int64_t i = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), i).ec != std::errc()) Fail("Number out of range");
    v.Int = negative ? -i : i;
    return v;
  }

  // Quoted pieces and #nn character codes, directly adjacent, joined across lines by '+'.
  std::string JoinedString() {
    std::string out;
    std::uint32_t pendingHigh = 0;  // a UTF-16 high surrogate waiting for its partner
    while (true) {
      SkipBlanks();
      while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
        if (FText[FPos] == '#') {
          ++FPos;
          FormValue code = Number();
          if (code.Type != FormValue::Kind::Integer || code.Int < 0 || code.Int > 0x10FFFF) Fail("Invalid character code");
          const auto cp = static_cast<std::uint32_t>(code.Int);
          if (cp >= 0xD800 && cp < 0xDC00) {
            pendingHigh = cp;
            continue;
          }
          if (cp >= 0xDC00 && cp < 0xE000 && pendingHigh) {
            AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (cp - 0xDC00));
            pendingHigh = 0;
            continue;
          }
          AppendUtf8(out, cp);
          continue;
        }
        ++FPos;
        while (true) {
          if (FPos >= FText.size() || FText[FPos] == '\n') Fail("Unterminated string");
          if (FText[FPos] == '\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              out += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          out += FText[FPos++];
        }
      }
      if (Peek() != '+') return out;
      ++FPos;
      const char next = Peek();
      if (next != '\'' && next != '#') Fail("String expected after '+'");
    }
  }

  std::string Binary() {
    std::string bytes;
    int high = -1;
    while (true) {
      const char c = Peek();
      if (c == '}') {
        ++FPos;
        if (high >= 0) Fail("Odd number of hexadecimal digits in binary data");
        return bytes;
      }
      if (!std::isxdigit(static_cast<unsigned char>(c))) Fail("Hexadecimal digit expected in binary data");
      ++FPos;
      const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
      if (high < 0) {
        high = digit;
      } else {
        bytes += static_cast<char>(high * 16 + digit);
        high = -1;
      }
    }
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
};

}  // namespace

std::string FormValue::Describe() const {
  switch (Type) {
    case Kind::Integer: return std::to_string(Int);
    case Kind::Float: return std::to_string(Float);
    case Kind::String: return "'" + Text + "'";
    case Kind::Ident: return Text;
    case Kind::Set: {
      std::string s = "[";
      for (const auto& e : Elements) s += (s.size() > 1 ? ", " : "") + e;
      return s + "]";
    }
    case Kind::List: return "(...)";
    case Kind::Binary: return "{...}";
    case Kind::Collection: return "<...>";
  }
  return {};
}

FormObject ParseFormText(std::string_view text) { return Parser(text).Root(); }

}  // namespace orv
