// Script, URL, posted-value and date helpers: tables of cases, and the object helpers on a
// bridge session without HTTP.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include <unistd.h>

#include "../extbridge/BridgeFixture.h"
#include "extbridge/core/ExtObject.h"
#include "framework/server/ScriptHelpers.h"
#include "platform/runtime/Exception.h"

namespace orv {
namespace {

// ---- JavaScript on objects and event addresses --------------------------------------------

using ObjectScript = test::BridgeFixture;

TEST_F(ObjectScript, RunAndCallOnTheObjectsBrowserName) {
  TExtObject* grid = TExtObject::Create<TExtObject>();
  const std::string declared = Buffer();

  struct Case {
    const char* name;
    bool guarded;
    const char* expected;  // after the declaration; "O0" is the object's browser name
  };
  const Case cases[] = {
      {"reload", false, "O0.reload(1,\"a\");"},
      {"#_ssz_", false, "_ssz_(1,\"a\");"},
      {"reload", true, "try{O0.reload(1,\"a\")}catch(e){};"},
      {"#_ssz_", true, "try{_ssz_(1,\"a\")}catch(e){};"},
      {"", false, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    Buffer() = declared;
    if (c.guarded)
      TryCallObjectJsMethod(c.name, "1,\"a\"", *grid);
    else
      CallObjectJsMethod(c.name, "1,\"a\"", *grid);
    EXPECT_EQ(Buffer(), declared + c.expected) << c.name << (c.guarded ? " guarded" : "");
  }

  // Every placeholder is the target's name; bracketed names of other objects lose brackets.
  Buffer() = declared;
  RunObjectJs("\x01.x=\x01.y+" + test::N("7") + ".z;", *grid);
  EXPECT_EQ(Buffer(), declared + "O0.x=O0.y+O7.z;");
}

TEST_F(ObjectScript, EventAddresses) {
  BeginRequest(false, "SCRIPT_NAME=/app");
  TExtObject* store = TExtObject::Create<TExtObject>();
  TExtObject* form = TExtObject::Create<TExtObject>();
  EXPECT_EQ(AjaxEventUrl(*store, "data"), "\"/app/HandleEvent?IsEvent=1&Obj=O0&Evt=data&\"+_S_ID");
  EXPECT_EQ(AjaxEventRequest(*store, form, "timer"),
            "\"/app/HandleEvent\",params:\"Ajax=1&IsEvent=1&Obj=O0&Evt=timer\"+_gv_(O1)");
  EXPECT_EQ(AjaxEventRequest(*store, nullptr, "timer"),
            "\"/app/HandleEvent\",params:\"Ajax=1&IsEvent=1&Obj=O0&Evt=timer\"+\"&\"+_S_ID");
}

// ---- Script texts -------------------------------------------------------------------------

TEST(ScriptText, ConvertLineComments) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"a=1; // set a", "a=1; /* set a*/"},
      {"// first\r\nb();", "/* first*/\r\nb();"},
      {"a(); // x\r\nb(); // y\r\n", "a(); /* x*/\r\nb(); /* y*/\r\n"},
      {"u=\"http://h/p\";", "u=\"http://h/p\";"},
      {"u='//h'; // c", "u='//h'; /* c*/"},
      {"go(http://h/p);", "go(http://h/p);"},
      // An escaped double quote does not end the string; a single quote always toggles.
      {"s=\"a\\\"//b\";", "s=\"a\\\"//b\";"},
      {"s=\"it's\"; //c", "s=\"it's\"; //c"},
      // Quotes and slashes inside a comment are comment text; the comment is closed once.
      {"x(); // it's a // b\r\ny();", "x(); /* it's a // b*/\r\ny();"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertLineComments(c.text), c.expected) << c.text;
}

TEST(ScriptText, FlattenJsFunction) {
  struct Case {
    const char* text;
    bool removeHeader;
    const char* expected;
  };
  const Case cases[] = {
      {"  function(a) {\r\n\talert(a);\r\n}", true, "   {  alert(a); }"},
      {"function onShow(sender, e) { f(); // go\r\n}", false, "function(sender, e) { f(); /* go*/ }"},
      {"function (x) {}", false, "function(x) {}"},
      {"a();\nb();\rc();", false, "a(); b(); c();"},
      {"function broken", true, "function broken"},
      {"", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FlattenJsFunction(c.text, c.removeHeader), c.expected) << c.text;
}

TEST(ScriptText, PrepareClientScript) {
  struct Case {
    TStrings lines;
    const char* expected;
  };
  const Case cases[] = {
      {{"<SCRIPT type=\"text/javascript\">", "alert(1);"}, "alert(1);;"},
      {{"<Script>", "f(); // note", "g()", "</SCRIPT >"}, "f(); /* note*/g();"},
      {{"var a=1;", "\tvar b=2;"}, "var a=1;var b=2;;"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareClientScript(c.lines), c.expected) << c.lines.Text();
}

// ---- Posted values ------------------------------------------------------------------------

TEST(PostedValues, UrlDecodeCharset) {
  struct Case {
    const char* text;
    const char* charset;
    bool keepFraming;
    const char* expected;
  };
  const Case cases[] = {
      {"%41b", "utf-8", false, "Ab"},
      {"100%", "utf-8", false, "100%"},
      {"a%4", "utf-8", false, "a%4"},
      {"%zz%4g", "utf-8", false, "%zz%4g"},
      {"a+b%2B", "utf-8", false, "a b+"},  // the form-encoding rule shared with the client
      {"%C3%A9t%C3%A9", "", false, "\xC3\xA9t\xC3\xA9"},
      {"%C3", "UTF-8", false, "\xEF\xBF\xBD"},
      {"%C0%E1", "windows-1251", false, "\xD0\x90\xD0\xB1"},
      {"caf%E9", "ISO-8859-1", false, "caf\xC3\xA9"},
      // Markers never come from the client; framing stays only for the posted-value reader.
      {"%01a%02%03%04%05b", "utf-8", false, "ab"},
      {"%01a%02%03%04%05b", "utf-8", true, "a\x02\x03" "b"},
      {"%01%04", "windows-1251", true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UrlDecodeCharset(c.text, c.charset, c.keepFraming), c.expected) << c.text << " " << c.charset;
  EXPECT_THROW(UrlDecodeCharset("a", "no-such-charset"), EConvertError);
}

TEST(PostedValues, StringToCharsetBytes) {
  struct Case {
    const char* text;
    const char* charset;
    const char* expected;
  };
  const Case cases[] = {
      {"", "ISO-8859-1", ""},
      {"\xC3\xA9t\xC3\xA9", "", "\xC3\xA9t\xC3\xA9"},
      {"\xC3\xA9t\xC3\xA9", "iso-8859-1", "\xE9t\xE9"},
      {"a\xE2\x82\xAC" "b", "ISO-8859-1", "a?b"},  // the euro sign is not in Latin-1
      {"\xD0\x90\xD0\xB1", "windows-1251", "\xC0\xE1"},
  };
  for (const Case& c : cases) EXPECT_EQ(StringToCharsetBytes(c.text, c.charset), c.expected) << c.text;
  EXPECT_THROW(StringToCharsetBytes("a", "no-such-charset"), EConvertError);
}

TEST(PostedValues, DecodeTypedValue) {
  EXPECT_EQ(DecodeTypedValue("\x03" "b\x03TRUE"), Value(true));
  EXPECT_EQ(DecodeTypedValue("\x03" "b\x03yes"), Value(false));
  EXPECT_EQ(DecodeTypedValue("\x03" "d\x03" "20240229123456"),
            Value(EncodeDateTime({2024, 2, 29, 12, 34, 56})));
  EXPECT_EQ(DecodeTypedValue("\x03" "d\x03" "2024"), Value(0.0));
  EXPECT_EQ(DecodeTypedValue("\x03" "s\x03" "a\x01" "b"), Value("ab"));
  // Too short for a typed form, or no prefix: the text, without marker characters.
  EXPECT_EQ(DecodeTypedValue("\x03" "b\x03"), Value("b"));
  EXPECT_EQ(DecodeTypedValue("plain"), Value("plain"));
  EXPECT_EQ(DecodeTypedValue("\x03\xC3\xA9\x03x"), Value("x"));  // a non-ASCII letter is one character
}

// ---- Keys and mouse buttons ---------------------------------------------------------------

TEST(InputBits, ShiftStateAndMouseButtons) {
  const std::pair<int, TShiftState> shifts[] = {
      {0, 0}, {1, ssShift}, {2, ssAlt}, {4, ssCtrl}, {7, ssShift | ssAlt | ssCtrl},
      {13, ssShift | ssCtrl}, {8, 0}, {-1, ssShift | ssAlt | ssCtrl},
  };
  for (const auto& [bits, state] : shifts) EXPECT_EQ(ShiftStateFromBits(bits), state) << bits;

  const std::pair<int, TMouseButton> buttons[] = {
      {0, TMouseButton::mbLeft}, {1, TMouseButton::mbMiddle}, {2, TMouseButton::mbRight},
      {3, TMouseButton::mbLeft}, {-1, TMouseButton::mbLeft},
  };
  for (const auto& [button, expected] : buttons)
    EXPECT_EQ(ExtButtonToMouseButton(button), expected) << button;
}

// ---- Dates --------------------------------------------------------------------------------

TEST(Dates, MaskedStrToDate) {
  struct Case {
    const char* mask;
    const char* text;
    DateParts expected;
  };
  const Case cases[] = {
      {"yyyymmdd", "20240229", {2024, 2, 29}},
      {"YYYYMMDD", "20240229", {2024, 2, 29}},
      {"dd.mm.yy", "05.06.90", {2090, 6, 5}},
      {"dd.mm.yy", "05.06.91", {1991, 6, 5}},
      {"dd/mm/yyyy", " 5/ 6/2024", {2024, 6, 5}},
      {"yyyymmdd", "20240000", {2024, 1, 1}},
      {"yyyymmdd", "2024022", {2000, 1, 1}},     // not the mask's length
      {"yyyymmdd", "202402290", {2000, 1, 1}},
  };
  for (const Case& c : cases) {
    const DateParts p = DecodeDateTime(MaskedStrToDate(c.mask, c.text));
    EXPECT_EQ((std::tuple{p.Year, p.Month, p.Day}),
              (std::tuple{c.expected.Year, c.expected.Month, c.expected.Day}))
        << c.mask << " " << c.text;
  }
  EXPECT_EQ(MaskedStrToDate("yyyymmdd", ""), 0);

  const std::pair<const char*, const char*> invalid[] = {
      {"yyyymmdd", "20241301"}, {"yyyymmdd", "20230229"}, {"yyyymmdd", "2024xx01"},
      {"yyyymmdd", "xxxx0101"}, {"yyyymmdd", "2024-101"}, {"yyyymmdd", "    0101"},
      {"dddddddddddddmmyyyy", "9999999999999011999"},
      {"mm/yyyy", "06/2024"},  // a mask without a day reads none
  };
  for (const auto& [mask, text] : invalid) EXPECT_THROW(MaskedStrToDate(mask, text), EConvertError) << text;
}

TEST(Dates, ExtFormats) {
  struct Case {
    const char* from;
    const char* expected;
  };
  const Case caseSensitive[] = {
      {"dd/MM/yyyy", "d/m/Y"},     {"HH:mm:ss", "H:i:s"},    {"yyyy-MM-dd", "Y-m-d"},
      {"dddd, d. MMMM yyyy", "l, j. F Y"}, {"ddd dd MMM", "D d M"}, {"M/d/yy", "n/j/y"},
      {"hh:mm tt", "h:i A"},       {"h:m t", "g:i A"},       {"H.HH", "G.H"},
      {"ddddd", "lj"},             {"", ""},
  };
  for (const Case& c : caseSensitive) EXPECT_EQ(CaseSensitiveDateFormatToExt(c.from), c.expected) << c.from;

  const Case display[] = {
      {"dd.mm.yyyy", "d.m.Y"},     {"DD/MM/YYYY HH:NN:SS", "d/m/Y H:i:s"},
      {"d/m/yy h:n am/pm", "j/n/y G:i A/A"}, {"dddd, mmmm d", "l, F j"}, {"ddd mmm", "D M"},
      {"**dd.mm.yy", "**d.m.y"},   {"", ""},
  };
  for (const Case& c : display) EXPECT_EQ(DisplayFormatToExtDate(c.from), c.expected) << c.from;

  EXPECT_EQ(ResolveDateSeparators("d/m/Y H:i:s"), "d.m.Y H:i:s");
  EXPECT_EQ(ResolveDateSeparators(DisplayFormatToExtDate("**dd/mm/yyyy")), "**d.m.Y");
}

// ---- Themes -------------------------------------------------------------------------------

TEST(Themes, ResolveThemeName) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("orv-theme-" + std::to_string(::getpid()));
  fs::create_directories(root / "resources/css/ext-all-x");
  std::ofstream(root / "resources/css/ext-all-gray.css") << "";
  std::ofstream(root / "resources/css/gray.css") << "";
  const std::string ext = root.string() + "/";

  const std::pair<const char*, const char*> cases[] = {
      {"gray", "gray"}, {"neptune", ""}, {"default", ""}, {"Default", ""}, {"", ""},
      {"x/../gray", ""},  // names a file outside the theme sheets
  };
  for (const auto& [theme, expected] : cases) EXPECT_EQ(ResolveThemeName(theme, ext), expected) << theme;
  // Without a server module there is no Ext folder to look in.
  EXPECT_EQ(ResolveThemeName("gray"), "");
  fs::remove_all(root);
}

}  // namespace
}  // namespace orv
