// The response buffer: insertion rule, declaration moves, request hooks, the start page and
// the error boxes.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "BridgeFixture.h"
#include "platform/runtime/Paths.h"
#include "TestProxies.h"
#include "extbridge/core/BridgeTexts.h"
#include "extbridge/core/ExtHTTPServer.h"

namespace orv::test {
namespace {

using ResponseBuffer = BridgeFixture;

std::string ErrorText(const std::function<void()>& f) {
  try {
    f();
  } catch (const EExtError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST_F(ResponseBuffer, ConfigOptionsAndTheCommaRule) {
  Buffer() = "x=new A({/*n*/});y=[/*l*/];z=f(1/*c*/);";
  thread->JSCode("a:1", "", "n");
  thread->JSCode("b:2", "", "n");
  thread->JSCode("1", "", "l");
  thread->JSCode("2", "", "l");
  thread->JSCode("k:3", "", "c");
  EXPECT_EQ(Buffer(), "x=new A({a:1,b:2/*n*/});y=[1,2/*l*/];z=f(1,k:3/*c*/);");
  thread->JSCode("go();");
  EXPECT_EQ(Buffer().substr(Buffer().size() - 5), "go();");
}

TEST_F(ResponseBuffer, EmissionErrors) {
  auto* panel = TExtObject::Create<TTestPanel>();
  std::string before = Buffer();
  EXPECT_EQ(ErrorText([&] { thread->JSCode("title:1"); }), "Missing ';' in command: title:1");

  BeginRequest(true);  // the declaration is gone with the previous request
  EXPECT_EQ(Visible(ErrorText([&] { panel->JSCode("width:5", panel->JSName()); })),
            "Config Option: O␄0␄->width:5<br/>is refering a previous request,<br/>it's not "
            "allowed in AJAX request or JS handler.<br/>Use equivalent Public Property or "
            "Method instead.");
  EXPECT_EQ(ErrorText([&] { thread->JSCode(N("7") + ".show();", "TExtButton"); }),
            "Public property or Method: 'TExtButton.show' requires explicit 'var' declaration.");
  EXPECT_EQ(ErrorText([&] { thread->JSCode(N("7") + ".width=3;", "TExtButton"); }),
            "Public property or Method: 'TExtButton.width' requires explicit 'var' declaration.");
  EXPECT_EQ(ErrorText([&] { thread->JSCode(N("7") + ".el;", "TExtButton"); }),
            "Public property or Method: 'TExtButton.' requires explicit 'var' declaration.");
  EXPECT_EQ(Buffer(), "");
  thread->JSCode(N("7") + ".show();", "TExtMessageBoxSingleton");
  EXPECT_EQ(Buffer(), N("7") + ".show();");
  (void)before;
}

TEST_F(ResponseBuffer, ReferencedDeclarationMovesBeforeItsOwner) {
  auto* panel = TExtObject::Create<TTestPanel>();
  auto* button = TExtObject::Create<TTestButton>();
  panel->JSCode("menu:" + button->JSName(), panel->JSName());
  EXPECT_EQ(Shown(),
            "␃/*var*/ O␄1␄=new Ext.Button({/*O␄1␄*/});"
            "/*var*/ O␄0␄=new Ext.Panel({menu:O␄1␄/*O␄0␄*/});O␄0␄.nm=\"O␄0␄\";␃"
            "O␄1␄.nm=\"O␄1␄\";");
}

TEST_F(ResponseBuffer, TakeSequenceIsUpperCaseHex) {
  thread->Sequence = 9;
  EXPECT_EQ(thread->TakeSequence(), "9");
  EXPECT_EQ(thread->TakeSequence(), "A");
  thread->Sequence = 0x1AF;
  EXPECT_EQ(thread->TakeSequence(), "1AF");
}

class LanguageTest : public BridgeFixture {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("orv-lang-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "ext" / "locale");
    std::ofstream(root / "ext" / "locale" / "ext-lang-de_DE.js") << "//";
    SetExeFolderForTesting(root.string() + "/");
    BridgeFixture::SetUp();
  }
  void TearDown() override {
    BridgeFixture::TearDown();
    SetExeFolderForTesting("");
    std::filesystem::remove_all(root);
  }
  std::string LanguageFor(const std::string& header, const std::string& docRoot = "") {
    thread->FLanguage.clear();
    request.RawHeaders.clear();
    if (!header.empty()) request.RawHeaders.emplace_back("Accept-Language", header);
    if (!docRoot.empty()) request.RawHeaders.emplace_back("Document-Root", docRoot);
    thread->PrepareRequest();
    return thread->FLanguage;
  }
  std::filesystem::path root;
};

TEST_F(LanguageTest, AcceptLanguageSettlesTheLocale) {
  EXPECT_EQ(LanguageFor("de-DE,de;q=0.8"), "de_DE");
  EXPECT_EQ(LanguageFor("de-AT,de;q=0.8"), "de");
  EXPECT_EQ(LanguageFor("en-us,en;q=0.5"), "en");
  EXPECT_EQ(LanguageFor("fr"), "fr");
  EXPECT_EQ(LanguageFor(""), "");
  // A client-sent document root does not decide which locale files exist.
  EXPECT_EQ(LanguageFor("de-AT", "/tmp"), "de");
  // Settled once per session.
  thread->FLanguage = "de_DE";
  request.RawHeaders = {{"Accept-Language", "fr"}};
  thread->PrepareRequest();
  EXPECT_EQ(thread->FLanguage, "de_DE");
}

TEST_F(LanguageTest, IconClassesNeedTheirImageUnderOurWebRoot) {
  std::filesystem::create_directories(root / "images");
  std::ofstream(root / "images" / "save.png") << "png";
  thread->SetIconCls({"save"});
  EXPECT_EQ(thread->FStyle, ".save{background-image:url(\"/images/save.png\") !important}");
  request.RawHeaders = {{"Document-Root", "/"}};  // a client's idea of the root changes nothing
  EXPECT_EQ(ErrorText([&] { thread->SetIconCls({"save", "missing", "save"}); }),
            "Image file: /images/missing.png not found");
}

TEST_F(ResponseBuffer, RequestHeadersByCgiNameAndCookies) {
  request.RawHeaders = {{"User-Agent", "UA"}, {"Document-Root", "/x"}, {"X-Mark", "a\x04" "b"}};
  request.CustomHeaders = {{"Custom-Only", "c"}};
  request.Cookies = {{"ORV_WEB_SESSION_ID", "42"}};
  EXPECT_EQ(thread->GetRequestHeader("HTTP_USER_AGENT"), "UA");
  EXPECT_EQ(thread->GetRequestHeader("Document_Root"), "/x");
  EXPECT_EQ(thread->GetRequestHeader("HTTP_CUSTOM_ONLY"), "c");
  EXPECT_EQ(thread->GetRequestHeader("HTTP_X_MARK"), "ab");
  EXPECT_EQ(thread->GetRequestHeader("HTTP_MISSING"), "");
  EXPECT_EQ(thread->GetCookie("ORV_WEB_SESSION_ID"), "ORV_WEB_SESSION_ID=42");
  EXPECT_EQ(thread->GetCookie("other"), "");
}

TEST_F(ResponseBuffer, BrowserAndAjaxFlag) {
  const std::pair<std::string, TBrowser> cases[] = {
      {"Mozilla/5.0 (X11) AppleWebKit/537.36 Chrome/120.0 Safari/537.36", TBrowser::brChrome},
      {"Mozilla/5.0 Firefox/115.0", TBrowser::brFirefox},
      {"curl/8.0", TBrowser::brUnknown},
  };
  for (const auto& [agent, browser] : cases) {
    thread->FBrowser = TBrowser::brUnknown;
    request.RawHeaders = {{"User-Agent", agent}};
    thread->PrepareRequest();
    EXPECT_EQ(thread->FBrowser, browser) << agent;
    EXPECT_FALSE(thread->IsAjax());
  }
  request.RawHeaders = {{"X-Requested-With", "XMLHttpRequest"}};
  thread->PrepareRequest();
  EXPECT_TRUE(thread->IsAjax());
  thread->FIsUpload = true;
  request.RawHeaders.clear();
  thread->PrepareRequest();
  EXPECT_TRUE(thread->IsAjax());
}

TEST_F(ResponseBuffer, AjaxReplyIsTheBareScript) {
  BeginRequest(true);
  Buffer() = std::string("\x03/*var*/ ") + N("1") + "=new A({b:1/*" + N("1") + "*/});x=-29095;" +
             "/* open without close";
  thread->JSReturns.emplace_back("-29095", "y()");
  thread->FinishRequest();
  EXPECT_EQ(Buffer(), " O1=new A({b:1});x=y();/* open without close");
}

TEST_F(ResponseBuffer, StartPageByteForByte) {
  TIdExtApplication app("Orvane Test", TIdExtSessionClass(), 0, 0, 0);
  SetCurrentExtApplication(&app);
  thread->FLanguage = "de";
  thread->Theme = "gray";
  thread->SetStyle(".a{}");
  thread->SetLibrary("/lib.js");
  thread->SetCustomJS("var g=1;");
  thread->FCustomMeta = "<meta name=x>";
  thread->FCustomHTML = "<!--end-->";
  Buffer() = "go();";
  thread->FinishRequest();
  SetCurrentExtApplication(nullptr);
  const std::string expected =
      "<?xml version=1.0?><!DOCTYPE html public \"-//W3C//DTD XHTML 1.0 Strict//EN\">\r\n"
      "<html xmlns=http://www.w3.org/1999/xhtml>\r\n"
      "<head>\r\n"
      "<title>Orvane Test</title>\r\n"
      "<meta http-equiv=\"content-type\" content=\"charset=utf-8\" />\r\n"
      "<meta http-equiv=\"cache-control\" content=\"no-cache\" />\r\n"
      "<meta http-equiv=\"pragma\" content=\"no-cache\" />\r\n"
      "<meta name=x>\r\n"
      "<link rel=stylesheet href=\"/ext/orv-0.0.0.000/css/orv-ext.css\" />\r\n"
      "<link rel=stylesheet href=\"/ext/resources/css/ext-all-gray.css\" />\r\n"
      "<script src=\"/ext/ext-all.js\"></script>\r\n"
      "<script src=\"/ext/orv-0.0.0.000/ext-sync-min.js\"></script>\r\n"
      "<script src=\"/ext/locale/ext-lang-de.js\"></script>\r\n"
      "<style>.a{}</style>\r\n"
      "<script src=\"/lib.js\"></script>\r\n"
      "\r\n"
      "</head>\r\n"
      "<p></p>\r\n"
      "<script>\r\n"
      "var g=1;\r\n"
      "Ext.onReady(function(){setTimeout(function(){Ext.get(\"loading\").remove();"
      "Ext.get(\"loading-mask\").fadeOut({remove:true});},250);"
      "Ext.BLANK_IMAGE_URL=\"/ext/resources/themes/images/default/tree/s.gif\";\r\n"
      "TextMetrics=new Ext.util.TextMetrics(Ext.getBody());\r\n"
      "Download=Ext.DomHelper.append(document.body,{tag:\"iframe\",cls:\"x-hidden\"});"
      "go();});\r\n"
      "</script>\r\n"
      "<body>\r\n"
      "<div id=body></div><noscript>This web application requires JavaScript enabled"
      "</noscript></body>\r\n"
      "<!--end--></html>";
  EXPECT_EQ(Buffer(), expected);
}

TEST_F(ResponseBuffer, StartPageVariants) {
  struct Case {
    bool quirks;
    std::string theme, language, mustHave, mustLack;
  };
  const Case cases[] = {
      {true, "Default", "en", "<!DOCTYPE html public>\r\n<html>\r\n<head>", "ext-lang-"},
      {false, "Default", "", "/resources/css/ext-all.css", "ext-lang-"},
      {false, "", "de_DE", "/ext/locale/ext-lang-de_DE.js", "ext-all-.css"},
      {false, "", "x\"><script>", "ext-all.css", "ext-lang-"},
      {false, "", "fr,en", "ext-all.css", "ext-lang-"},
  };
  for (const auto& c : cases) {
    thread->HTMLQuirksMode = c.quirks;
    thread->Theme = c.theme;
    thread->FLanguage = c.language;
    std::string page = thread->StartPage("");
    EXPECT_NE(page.find(c.mustHave), std::string::npos) << c.language;
    EXPECT_EQ(page.find(c.mustLack), std::string::npos) << c.language;
  }
}

TEST_F(ResponseBuffer, PageSettings) {
  thread->SetLibrary("/a.css", true);
  thread->SetLibrary("/a.css", true);
  EXPECT_EQ(thread->FLibraries,
            "<link rel=stylesheet href=\"/a.css\" />\r\n<link rel=stylesheet href=\"/a.css\" />\r\n");
  thread->SetLibrary("");
  EXPECT_EQ(thread->FLibraries, "");
  thread->SetCustomJS("a();");
  thread->SetCustomJS("a();");
  thread->SetCustomJS("b();");
  EXPECT_EQ(thread->FCustomJS, "a();b();");
  thread->SetCustomJS("");
  EXPECT_EQ(thread->FCustomJS, "");
  EXPECT_EQ(thread->StyleTag(), "");
  thread->SetStyle("x{}");
  EXPECT_EQ(thread->StyleTag(), "<style>x{}</style>\r\n");
  EXPECT_EQ(thread->OrvPath(), "/orv-0.0.0.000/");
}

TEST_F(ResponseBuffer, ErrorBoxesCarryTheMessageAsALiteral) {
  thread->ErrorMessage("Bad", "reload();");
  EXPECT_EQ(Buffer(),
            "Ext.Msg.show({title:\"Error\",msg:\"Bad\",icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK,"
            "fn:function(){reload();}});");
  Buffer().clear();
  thread->Alert("say \"hi\"\n</script>/*x*/");
  EXPECT_EQ(Buffer(),
            "Ext.Msg.show({title:\"Error\",msg:\"say \\\"hi\\\"\\n\\x3C/script\\x3E\\x2F*x*\\x2F\","
            "icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK});");

  BeginRequest(true);
  Buffer() = "lost();";
  thread->ReportError(nullptr, "Access violation at 0", "", "a=1");
  EXPECT_EQ(Buffer(),
            "Ext.Msg.show({title:\"Error\",msg:\"Access violation at 0\\x3Cbr/\\x3E\\x3Cb\\x3E"
            "Reloading this page (F5) perhaps fix this error.\\x3C/b\\x3E\\x3Cbr/\\x3EMethod: "
            "Home\\x3Cbr/\\x3EParams: a=1\",icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK});");
}

}  // namespace
}  // namespace orv::test
