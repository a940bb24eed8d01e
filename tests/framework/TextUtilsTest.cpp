// Text and path helpers: tables of cases.
#include <gtest/gtest.h>

#include "framework/server/TextUtils.h"

namespace orv {
namespace {

TEST(TextUtils, CombinePathResolvesAgainstTheBaseFolder) {
  struct Case {
    const char* base;
    const char* path;
    bool trailing;
    const char* expected;
  };
  const Case cases[] = {
      {"/a/b", "", true, "/a/b/"},
      {"/a/b", "", false, "/a/b"},
      {"/a/b/", "./c", false, "/a/b/c"},
      {"/a/b", "../../c", false, "/c"},
      {"/a/b", "../c/", true, "/a/c/"},
      {"/a", "/x", true, "/x/"},
      {"/a", "/y/", false, "/y"},
      {"/a", "cache/", true, "/a/cache/"},
      {"/a/", "files", true, "/a/files/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombinePath(c.base, c.path, c.trailing), c.expected) << c.base << " + " << c.path;
}

TEST(TextUtils, SmallTextRoutines) {
  EXPECT_EQ(AppendCharIfMissing("", '/'), "/");
  EXPECT_EQ(AppendCharIfMissing("a/", '/'), "a/");
  EXPECT_EQ(ExcludeTrailingChar("a//", '/'), "a/");
  EXPECT_EQ(ExcludeLeadingText("HTTP://x", "http://", true), "x");
  EXPECT_EQ(ExcludeLeadingText("HTTP://x", "http://", false), "HTTP://x");
  EXPECT_EQ(StripEnclosingChar("\"a\"", '"'), "a");
  EXPECT_EQ(StripEnclosingChar("\"a", '"'), "a");
  EXPECT_EQ(UnquoteText("\""), "");
  EXPECT_FALSE(IsQuotedText("\""));
  EXPECT_TRUE(IsQuotedText("\"\""));
  EXPECT_FALSE(IsAllDigits(""));
  EXPECT_FALSE(IsAllLetters(""));
  EXPECT_TRUE(IsAllLetters("HandleEvent"));
  EXPECT_FALSE(IsAllLetters("a\xc3\xa4"));  // only ASCII letters count
  EXPECT_STREQ(BoolToJS(true), "true");
}

TEST(TextUtils, LibraryUrlsOfScriptNames) {
  struct Case {
    const char* path;
    const char* name;    // keeping the trailing slash
    const char* folder;  // keeping the trailing slash
  };
  const Case cases[] = {
      {"/", "/", "/"},
      {"/app/", "/", "/app/"},
      {"/Scripts/Orv.DLL/x", "/orv.dll/", "/Scripts/"},
      {"orv.dll", "/orv.dll/", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LibraryUrlName(c.path, true), c.name) << c.path;
    EXPECT_EQ(LibraryUrlFolder(c.path, true), c.folder) << c.path;
  }
  EXPECT_EQ(LibraryUrlName("/app/", false), "");
  EXPECT_EQ(LibraryUrlFolder("/app/", false), "/app");
}

TEST(TextUtils, HtmlEscapeLeavesOrdinaryTextAlone) {
  EXPECT_EQ(HtmlEscape("Can not create more sessions"), "Can not create more sessions");
  EXPECT_EQ(HtmlEscape("<b a=\"1\">'&'"), "&lt;b a=&quot;1&quot;&gt;&#39;&amp;&#39;");
}

}  // namespace
}  // namespace orv
