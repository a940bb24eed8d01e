#include "framework/server/ScriptHelpers.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <vector>

#include "extbridge/core/ExtObject.h"
#include "extbridge/core/JSEncoding.h"
#include "framework/server/Application.h"
#include "framework/server/RequestUtils.h"
#include "framework/server/ServerModule.h"
#include "framework/server/Session.h"
#include "framework/server/TextUtils.h"
#include "platform/runtime/Exception.h"
#include "platform/text/Text.h"
#include "platform/web/UrlCoding.h"

namespace orv {
namespace {

// The browser-side name of a proxy, as it reaches the page.
std::string BrowserName(const TExtObject& object) { return StripNameBrackets(object.JSName()); }

// The text to call: a global function for "#name", else the target's method.
std::string CallTarget(std::string_view name) {
  if (name.front() == '#') return std::string(name.substr(1));
  return std::string(1, kTargetName) + "." + std::string(name);
}

// ---- character sets --------------------------------------------------------------------

bool IsUtf8Name(std::string_view charset) { return SameText(charset, "utf-8") || SameText(charset, "utf8"); }

// One conversion descriptor for the length of a call.
class Converter {
 public:
  Converter(std::string_view to, std::string_view from) {
    FHandle = iconv_open(std::string(to).c_str(), std::string(from).c_str());
    if (FHandle == reinterpret_cast<iconv_t>(-1))
      throw EConvertError("Unknown character set \"" + std::string(IsUtf8Name(to) ? from : to) + "\"");
  }
  ~Converter() { iconv_close(FHandle); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; at a sequence the other side cannot take, `onFailure` appends its
  // replacement and tells how many input bytes to skip.
  template <class OnFailure>
  std::string Run(std::string_view in, OnFailure onFailure) {
    std::string out;
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      const std::size_t rc = iconv(FHandle, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or an incomplete sequence at the end (EINVAL).
      const std::size_t skip = std::min(left, onFailure(std::string_view(src, left), out));
      src += skip;
      left -= skip;
    }
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    iconv(FHandle, nullptr, nullptr, &dst, &room);  // the closing shift sequence, if any
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    return out;
  }

 private:
  iconv_t FHandle;
};

std::string SessionCharset() {
  TOrvWebApplication* application = OrvApplication();
  if (application && application->Session) return application->Session->CharSet;
  return {};
}

// ---- dates -----------------------------------------------------------------------------

// The characters of a UTF-8 text, one view each.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + Utf8Offset(text.substr(at), 1);
    chars.push_back(text.substr(at, next - at));
    at = next;
  }
  return chars;
}

// One date part of MaskedStrToDate: 0 when the lengths differ, -1 when the text holds no
// number where the mask has the letter.
int MaskedPart(const std::vector<std::string_view>& mask, const std::vector<std::string_view>& text,
               char letter) {
  if (text.size() != mask.size()) return 0;
  auto isLetter = [&](std::string_view c) { return c.size() == 1 && (c[0] | 0x20) == letter; };
  std::size_t at = 0;
  while (at < mask.size() && !isLetter(mask[at])) ++at;
  std::string digits;
  for (; at < mask.size() && isLetter(mask[at]); ++at)
    if (text[at] != " ") digits += text[at];
  int value = 0;
  const char* end = digits.data() + digits.size();
  if (!IsAllDigits(digits)) return -1;
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || ptr != end) return -1;  // too many digits for a number
  return value;
}

// Pattern replacements applied one after the other, each over the whole text. A step whose
// result letter a later step would convert again parks it in a placeholder until
// `restoreAfter` (a step index) is done.
struct FormatStep {
  std::string_view from, to;
  int restoreAfter = -1;
};

std::string ApplyFormatSteps(std::string text, const FormatStep* steps, std::size_t count) {
  // Control characters that no format holds; one per parked step.
  auto placeholder = [](std::size_t step) { return std::string{'\x0E', static_cast<char>('\x10' + step)}; };
  for (std::size_t i = 0; i < count; ++i) {
    const FormatStep& s = steps[i];
    text = ReplaceAllText(text, s.from, s.restoreAfter < 0 ? std::string(s.to) : placeholder(i), false);
    for (std::size_t j = 0; j <= i; ++j)
      if (steps[j].restoreAfter == static_cast<int>(i))
        text = ReplaceAllText(text, placeholder(j), steps[j].to, false);
  }
  return text;
}

// The regional settings of the system (see DateTime.h: "dd.MM.yyyy", "HH:mm:ss").
constexpr std::string_view kDateSeparator = ".";
constexpr std::string_view kTimeSeparator = ":";

}  // namespace

// ---- JavaScript on objects --------------------------------------------------------------

void RunObjectJs(std::string_view text, TExtObject& object) {
  std::string js = ReplaceAllText(text, std::string_view(&kTargetName, 1), object.JSName(), false);
  object.JSCode(StripNameBrackets(js));
}

void CallObjectJsMethod(std::string_view name, std::string_view arguments, TExtObject& object) {
  if (name.empty()) return;
  RunObjectJs(CallTarget(name) + "(" + std::string(arguments) + ");", object);
}

void TryCallObjectJsMethod(std::string_view name, std::string_view arguments, TExtObject& object) {
  if (name.empty()) return;
  RunObjectJs("try{" + CallTarget(name) + "(" + std::string(arguments) + ")}catch(e){};", object);
}

// ---- Event addresses --------------------------------------------------------------------

std::string AjaxEventUrl(const TExtObject& object, std::string_view event) {
  const std::string url = object.MethodURI("HandleEvent") + "?IsEvent=1&Obj=" + BrowserName(object) +
                          "&Evt=" + std::string(event) + "&";
  return "\"" + EscapeJS(url, false) + "\"+_S_ID";
}

std::string AjaxEventRequest(const TExtObject& object, const TExtObject* formObject, std::string_view event) {
  const std::string params = "Ajax=1&IsEvent=1&Obj=" + BrowserName(object) + "&Evt=" + std::string(event);
  return "\"" + EscapeJS(object.MethodURI("HandleEvent"), false) + "\",params:\"" + EscapeJS(params, false) +
         "\"" + (formObject ? "+_gv_(" + BrowserName(*formObject) + ")" : std::string("+\"&\"+_S_ID"));
}

// ---- Script texts -----------------------------------------------------------------------

std::string ConvertLineComments(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\'' || (c == '"' && (i == 0 || text[i - 1] != '\\'))) {
      quoted = !quoted;
    } else if (!quoted && c == '/' && i + 1 < text.size() && text[i + 1] == '/' &&
               (i == 0 || text[i - 1] != ':')) {
      // The rest of the line is comment: copied as it is, closed before the line break.
      std::size_t eol = text.find("\r\n", i + 2);
      if (eol == std::string_view::npos) eol = text.size();
      out.append("/*").append(text.substr(i + 2, eol - i - 2)).append("*/");
      i = eol - 1;
      continue;
    }
    out += c;
  }
  return out;
}

std::string FlattenJsFunction(std::string_view text, bool removeHeader) {
  std::string s = ConvertLineComments(text);
  for (std::string_view br : {"\r\n", "\t", "\n", "\r"}) s = ReplaceAllText(s, br, " ", false);
  const std::size_t fn = s.find("function");
  if (fn == std::string::npos) return s;
  if (removeHeader) {
    const std::size_t close = s.find(')', fn);
    if (close != std::string::npos) s.erase(fn, close + 1 - fn);
  } else {
    const std::size_t open = s.find('(', fn + 8);
    if (open != std::string::npos) s.erase(fn + 8, open - fn - 8);
  }
  return s;
}

std::string PrepareClientScript(const TStrings& lines) {
  std::string s = ConvertLineComments(lines.Text());
  if (s.empty()) return s;
  s = AppendCharIfMissing(s, ';');
  s = ReplaceAllText(s, "<script", "<script", true);
  s = ReplaceAllText(s, "</script", "</script", true);
  for (std::string_view br : {"\r", "\n", "\t"}) s = ReplaceAllText(s, br, "", false);
  for (std::string_view tag : {"<script", "</script"}) {
    const std::size_t open = s.find(tag);
    if (open == std::string::npos) continue;
    const std::size_t close = s.find('>', open);
    if (close != std::string::npos) s.erase(open, close + 1 - open);
  }
  return s;
}

// ---- Posted values ----------------------------------------------------------------------

std::string UrlDecodeCharset(std::string_view text, std::string_view charset, bool keepFraming) {
  std::string decoded = CharsetBytesToString(PercentDecode(text), charset);
  if (!keepFraming) return StripMarkers(decoded);
  std::string out;
  out.reserve(decoded.size());
  for (char c : decoded)
    if (c < '\x01' || c > '\x05' || c == '\x02' || c == '\x03') out += c;
  return out;
}

std::string CharsetBytesToString(std::string_view bytes, std::string_view charset) {
  std::string name(charset);
  if (name.empty()) name = SessionCharset();
  if (name.empty() || IsUtf8Name(name)) return SanitizeUtf8(bytes);
  Converter converter("UTF-8", name);
  return converter.Run(bytes, [](std::string_view, std::string& out) {
    out += "\xEF\xBF\xBD";  // U+FFFD for the byte that does not decode
    return std::size_t{1};
  });
}

std::string StringToCharsetBytes(std::string_view text, std::string_view charset) {
  if (text.empty()) return {};
  const std::string utf8 = SanitizeUtf8(text);
  if (charset.empty() || IsUtf8Name(charset)) return utf8;
  Converter converter(charset, "UTF-8");
  return converter.Run(utf8, [](std::string_view rest, std::string& out) {
    out += '?';  // a character the set lacks
    return Utf8Offset(rest, 1);
  });
}

Value DecodeTypedValue(std::string_view text) {
  const std::vector<std::string_view> chars = Characters(text.substr(0, Utf8Offset(text, 4)));
  if (chars.size() <= 3 || chars[0] != "\x03" || chars[2] != "\x03") return Value(StripMarkers(text));
  const std::string_view letter = chars[1];
  const std::string_view rest = text.substr(chars[0].size() + chars[1].size() + chars[2].size());
  if (letter == "b") return Value(SameText(rest, "true"));
  if (letter == "d") return Value(Stamp14ToDateTime(rest));
  return Value(StripMarkers(rest));
}

// ---- Keys and mouse buttons -------------------------------------------------------------

TShiftState ShiftStateFromBits(int bits) {
  TShiftState state = 0;
  if (bits & 1) state |= ssShift;
  if (bits & 2) state |= ssAlt;
  if (bits & 4) state |= ssCtrl;
  return state;
}

TMouseButton ExtButtonToMouseButton(int button) {
  switch (button) {
    case 1: return TMouseButton::mbMiddle;
    case 2: return TMouseButton::mbRight;
    default: return TMouseButton::mbLeft;
  }
}

// ---- Dates ------------------------------------------------------------------------------

TDateTime MaskedStrToDate(std::string_view mask, std::string_view text) {
  if (text.empty()) return 0;
  const std::vector<std::string_view> maskChars = Characters(mask);
  const std::vector<std::string_view> textChars = Characters(text);
  int day = MaskedPart(maskChars, textChars, 'd');
  int month = MaskedPart(maskChars, textChars, 'm');
  int year = MaskedPart(maskChars, textChars, 'y');
  if (day == 0) day = 1;
  if (month == 0) month = 1;
  // A missing year (-1) is an error like any other part, not the year 1999.
  if (year >= 0 && year < 100) year += year < 91 ? 2000 : 1900;
  return EncodeDate(year, month, day);
}

std::string ResolveDateSeparators(std::string_view format) {
  return ReplaceAllText(ReplaceAllText(format, "/", kDateSeparator, false), ":", kTimeSeparator, false);
}

std::string CaseSensitiveDateFormatToExt(std::string_view pattern) {
  static constexpr FormatStep kSteps[] = {
      {"dddd", "l"}, {"ddd", "D"}, {"dd", "d", 3},   {"d", "j"},   {"hh", "h", 5},
      {"h", "g"},    {"HH", "H", 7}, {"H", "G"},     {"mm", "i"},  {"m", "i"},
      {"MMMM", "F"}, {"MMM", "M", 13}, {"MM", "m"},  {"M", "n"},   {"tt", "A"},
      {"t", "A"},    {"yyyy", "Y"}, {"yy", "y"},     {"ss", "s"},
  };
  return ApplyFormatSteps(std::string(pattern), kSteps, std::size(kSteps));
}

std::string DisplayFormatToExtDate(std::string_view displayFormat) {
  static constexpr FormatStep kSteps[] = {
      {"am", "A"},   {"pm", "A"},    {"dddd", "l"}, {"ddd", "D"}, {"dd", "d", 5},  {"d", "j"},
      {"hh", "H"},   {"h", "G"},     {"nn", "i"},   {"n", "i"},   {"mmmm", "F"},   {"mmm", "M"},
      {"mm", "m", 13}, {"m", "n"},   {"yyyy", "Y"}, {"yy", "y"},  {"ss", "s"},
  };
  return ApplyFormatSteps(LowerCase(displayFormat), kSteps, std::size(kSteps));
}

// ---- Themes -----------------------------------------------------------------------------

std::string ResolveThemeName(std::string_view theme) {
  TOrvWebServerModule* module = OrvServerInstance();
  return module ? ResolveThemeName(theme, module->ExtRootPath()) : std::string();
}

std::string ResolveThemeName(std::string_view theme, std::string_view extRootFolder) {
  if (theme.empty() || SameText(theme, "default")) return {};
  // Only a plain name can name a style sheet in that folder; nothing else is looked up.
  for (char c : theme)
    if (!IsLetterChar(c) && !IsDigitChar(c) && c != '-' && c != '_') return {};
  const std::string sheet =
      CombinePath(extRootFolder, "resources/css/ext-all-" + std::string(theme) + ".css", false);
  std::error_code ec;
  return std::filesystem::is_regular_file(sheet, ec) ? std::string(theme) : std::string();
}

}  // namespace orv
