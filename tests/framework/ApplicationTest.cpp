// The application object and its cookie set, without HTTP.
#include <gtest/gtest.h>

#include "framework/server/Application.h"
#include "platform/rtti/Published.h"

namespace orv {
namespace {

TEST(Cookies, PutCookieRules) {
  TOrvWebCookies cookies;
  cookies.PutCookie("  ", "x");
  EXPECT_FALSE(cookies.TakeChanged());
  EXPECT_EQ(cookies.Count(), 0);

  // During an ordinary request nothing is queued; the set goes out as headers.
  cookies.PutCookie(" a ", "1");
  EXPECT_EQ(cookies.TakeCookieScript(false), "");
  EXPECT_TRUE(cookies.TakeChanged());
  EXPECT_FALSE(cookies.TakeChanged());
  THeaderList headers;
  cookies.AssignTo(headers);
  EXPECT_EQ(headers, (THeaderList{{"Set-Cookie", "a=1; path=/"}}));

  // During an ajax request every put queues its statement; the set keeps one cookie.
  cookies.AjaxFlag = true;
  cookies.PutCookie("b", "x\"y");
  cookies.PutCookie("b", "2", 0, true, true, "/app");
  EXPECT_EQ(cookies.Count(), 2);
  EXPECT_EQ(cookies.GetNameValue("b"), "2");
  EXPECT_EQ(cookies.TakeCookieScript(true),
            "document.cookie=\"b=x\\\"y; path=/\";"
            "document.cookie=\"b=2; path=/app; secure; httponly\";");
  EXPECT_EQ(cookies.TakeCookieScript(true), "");
}

TEST(Cookies, ReadersAndRequestCopies) {
  TOrvWebCookies cookies;
  cookies.AssignFrom({{"s", "1"}, {"t", "2"}, {"s", "3"}});
  ASSERT_EQ(cookies.Count(), 2);
  EXPECT_EQ(cookies.GetName(1), "t");
  EXPECT_EQ(cookies.GetValue(0), "1");
  EXPECT_EQ(cookies.GetItem(1), "t=2");
  EXPECT_EQ(cookies.GetIndexCookie(2), nullptr);
  EXPECT_EQ(cookies.GetIndexCookie(-1), nullptr);
  EXPECT_EQ(cookies.GetNameCookie("u"), nullptr);
  EXPECT_EQ(cookies.GetNameValue("u"), "");
  EXPECT_EQ(cookies.GetValue(5), "");
}

TEST(Application, ParseClientInfo) {
  struct Case {
    const char* text;
    const char* browser;
    const char* os;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"br=6;bv=3;os=1", "gecko", "linux", cfGecko | cfGecko3 | cfLinux},
      {"br=1;bv=90;os=4", "chrome", "windows", cfChrome | cfWindows},
      {"br=4;bv=8;os=2", "ie", "mac", cfIE | cfIE8 | cfMac},
      {"br=16;bv=4", "safari", "", cfSafari | cfSafari4},
      {"br=8;bv=12", "opera", "", 0},
      {"br=x;bv=", "", "", 0},
  };
  for (const Case& c : cases) {
    TOrvWebApplication app(nullptr);
    app.ParseClientInfo(c.text);
    EXPECT_EQ(app.BrowserName, c.browser) << c.text;
    EXPECT_EQ(app.OSName, c.os) << c.text;
    EXPECT_EQ(app.ClientFlags, c.flags) << c.text;
  }
}

// A form that notes whether the application was still current when it went.
class TNoteForm : public TComponent {
  ORV_CLASS(TNoteForm)
  using TComponent::TComponent;
  ~TNoteForm() override { *SawApplication = OrvApplication() == Owner(); }
  bool* SawApplication = nullptr;
};
ORV_PUBLISHED(TNoteForm, TComponent) {}

TEST(Application, FormsGoBeforeTheApplicationStopsBeingCurrent) {
  bool saw = false;
  auto app = std::make_unique<TOrvWebApplication>(nullptr);
  EXPECT_EQ(OrvApplication(), app.get());
  (new TNoteForm(app.get()))->SawApplication = &saw;  // owned by the application
  app.reset();
  EXPECT_TRUE(saw);
  EXPECT_EQ(OrvApplication(), nullptr);
}

}  // namespace
}  // namespace orv
