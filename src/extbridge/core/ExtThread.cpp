#include "extbridge/core/ExtThread.h"

#include <filesystem>

#include "extbridge/core/BridgeTexts.h"
#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/JSEncoding.h"
#include "platform/text/Text.h"
#include "platform/text/TextReplace.h"

namespace orv {
namespace {

bool Contains(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A language the start page may load a locale script for: "xx" or "xx_YY".
bool IsLocaleName(const std::string& lang) {
  if (lang.size() != 2 && lang.size() != 5) return false;
  if (!IsLetter(lang[0]) || !IsLetter(lang[1])) return false;
  return lang.size() == 2 || (lang[2] == '_' && IsLetter(lang[3]) && IsLetter(lang[4]));
}

const std::string kCRLF = "\r\n";

std::string MetaTag(const std::string& httpEquiv, const std::string& content) {
  return "<meta http-equiv=\"" + httpEquiv + "\" content=\"" + content + "\" />" + kCRLF;
}

}  // namespace

std::string ErrorBoxScript(const std::string& escapedMsg, const std::string& action) {
  std::string js = std::string(texts::kErrorBoxStart) + escapedMsg + std::string(texts::kErrorBoxEnd);
  if (!action.empty()) js += std::string(texts::kErrorBoxActionStart) + action + "}";
  return js + std::string(texts::kErrorBoxClose);
}

TExtThread& CurrentThread() {
  auto* thread = dynamic_cast<TExtThread*>(GetCurrentSession());
  if (!thread) throw EExtError("No current session on this thread");
  return *thread;
}

TExtThread::TExtThread(TIdExtSessionList* owner, std::string sessionID, std::string remoteIP)
    : TIdExtSession(owner, std::move(sessionID), std::move(remoteIP)),
      FShowObjectErrors(true),
      CharSet("utf-8") {
  TExtThread::SetPaths();
}

TExtThread::TExtThread() : TExtThread(nullptr, "", "") {}

void TExtThread::ListPublished(std::vector<TPublishedMethod>& out) const {
  TIdExtSession::ListPublished(out);
  out.push_back({"HandleEvent", Published(&TExtThread::HandleEvent)});
}

// ---- the response buffer ------------------------------------------------------------

void TExtThread::JSCode(const std::string& js, const std::string& jsClassName,
                        const std::string& jsName, const std::string& owner) {
  const bool statement = !js.empty() && js.back() == ';';
  std::size_t at;
  std::string text = js;
  if (statement) {
    std::size_t a = js.find('.');
    std::size_t b = js.find(kNameBracket);
    if (!Contains(jsClassName, "Singleton") && b != std::string::npos && a != std::string::npos &&
        a > b && !Contains(js, "/*var*/ ")) {
      std::size_t from = b == 0 ? 0 : b - 1;
      std::string name = js.substr(from, a - from);
      if (!ExistsReference(name)) {
        std::size_t end = js.find_first_of("=(", a + 1);
        std::string member = js.substr(a + 1, end == std::string::npos ? std::string::npos : end - a - 1);
        if (end == std::string::npos) member.clear();
        throw EExtError(std::string(texts::kVarDeclarationPrefix) + jsClassName + "." + member +
                        std::string(texts::kVarDeclarationSuffix));
      }
    }
    at = Response.size();
  } else {
    if (jsName.empty()) throw EExtError(std::string(texts::kMissingSemicolon) + js);
    at = Response.find("/*" + jsName + "*/");
    if (at == std::string::npos)
      throw EExtError(std::string(texts::kConfigOptionPrefix) + jsName + "->" + js +
                      std::string(texts::kConfigOptionSuffix));
    char before = at > 0 ? Response[at - 1] : '\0';
    if (before != '(' && before != ';' && before != '[' && before != '{') text = "," + text;
  }
  Response.insert(at, text);
  const std::string proxyMark = "O" + std::string(1, kNameBracket);
  if (Contains(text, proxyMark) && Contains(jsName, proxyMark))
    MoveDeclaration(text, owner.empty() ? jsName : owner, at + text.size());
}

void TExtThread::MoveDeclaration(const std::string& js, const std::string& ownerName,
                                 std::size_t after) {
  std::size_t k = js.find_last_of(":,");
  std::string name = js;
  if (k != std::string::npos) {
    std::size_t close = js.find(kNameBracket, k + 3);  // the bracket that closes the name
    if (close == std::string::npos) return;
    name = js.substr(k + 1, close - k);
  }
  std::size_t p = Response.find("/*" + name + "*/", after);
  if (p == std::string::npos || p <= after) return;
  std::size_t q = Response.find("/*" + ownerName + "*/");
  if (q == std::string::npos) return;
  std::size_t s = Response.find(';', q);
  std::size_t e = Response.find(';', p);
  if (s == std::string::npos || e == std::string::npos || s + 1 > e) return;
  ++s;
  std::string d = Response.substr(s, e - s + 1);
  std::size_t lastStart = d.rfind(kDeclStart);
  std::size_t cut = lastStart == std::string::npos ? 0 : lastStart + 1;
  std::string moved = d.substr(cut);
  Response.erase(s + cut, moved.size());
  std::size_t target = Response.find("/*var*/ " + ownerName + "=new");
  Response.insert(target == std::string::npos ? 0 : target, moved);
}

void TExtThread::RemoveLastFromResponse(const std::string& text) {
  if (text.empty()) return;
  std::size_t at = Response.rfind(text);
  if (at != std::string::npos) Response.erase(at, text.size());
}

std::string TExtThread::TakeSequence() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::uint32_t n = Sequence++;
  std::string s;
  do {
    s.insert(s.begin(), kHex[n & 15]);
    n >>= 4;
  } while (n != 0);
  return s;
}

void TExtThread::ApplyJSReturns() {
  for (const auto& [name, value] : JSReturns) Response = ReplaceAllText(Response, name, value, false);
  JSReturns.clear();
}

// ---- request hooks ------------------------------------------------------------------

bool TExtThread::PrepareRequest() {
  if (FLanguage.empty()) {
    FLanguage = GetRequestHeader("HTTP_ACCEPT_LANGUAGE");
    std::size_t a = FLanguage.find('-');
    if (a != std::string::npos) {
      std::string before = FLanguage.substr(a >= 2 ? a - 2 : 0, a >= 2 ? 2 : a);
      FLanguage = before + "_" + UpperCase(FLanguage.substr(a + 1, 2));
      // Our own web root decides, never a header the client sends.
      if (!IsLocaleName(FLanguage) ||
          !FileExists(WebRoot() + ExtPath + "/locale/ext-lang-" + FLanguage + ".js"))
        FLanguage = FLanguage.substr(0, 2);
    }
  }
  if (FBrowser == TBrowser::brUnknown) {
    int i = FirstMatchIndex(GetRequestHeader("HTTP_USER_AGENT"),
                            {"MSIE", "Firefox", "Chrome", "Safari", "Opera", "Konqueror"});
    FBrowser = static_cast<TBrowser>(i + 1);
  }
  FIsAjax = GetRequestHeader("HTTP_X_REQUESTED_WITH") == "XMLHttpRequest" || FIsUpload;
  JSReturns.clear();
  return true;
}

void TExtThread::FinishRequest() {
  std::size_t pos = Response.find("/*");
  while (pos != std::string::npos) {
    std::size_t end = Response.find("*/", pos + 2);
    if (end != std::string::npos) {
      Response.erase(pos, end + 2 - pos);
      pos = Response.find("/*", pos);
    } else {
      pos = Response.find("/*", pos + 2);
    }
  }
  ApplyJSReturns();
  // Every marker goes; U+0001, U+0002 and U+0005 are consumed earlier in ordinary use.
  Response = StripMarkers(Response);
  if (FIsAjax) return;
  Response = StartPage(Response);
}

std::string TExtThread::StartPage(const std::string& script) const {
  std::string theme = SameText(Theme, "default") ? "" : Theme;
  const TIdExtApplication* app = GetCurrentExtApplication();
  std::string page = std::string(HTMLQuirksMode ? texts::kQuirksDocType : texts::kStrictDocType);
  page += kCRLF + "<head>" + kCRLF + "<title>" + (app ? app->Title : "") + "</title>" + kCRLF;
  if (app && !app->FIcon.empty())
    page += "<link rel=\"shortcut icon\" href=\"" + app->FIcon + "\"/>" + kCRLF;
  page += MetaTag("content-type", "charset=" + CharSet);
  page += MetaTag("cache-control", "no-cache");
  page += MetaTag("pragma", "no-cache");
  page += FCustomMeta + kCRLF;
  page += "<link rel=stylesheet href=\"" + ExtPath + OrvPath() + "css/orv-ext.css\" />" + kCRLF;
  page += "<link rel=stylesheet href=\"" + ExtPath + "/resources/css/ext-all" +
          (theme.empty() ? "" : "-" + theme) + ".css\" />" + kCRLF;
  page += "<script src=\"" + ExtPath + "/" + ExtBuild + ".js\"></script>" + kCRLF;
  page += "<script src=\"" + ExtPath + OrvPath() + "ext-sync-min.js\"></script>" + kCRLF;
  if (FLanguage != "en" && IsLocaleName(FLanguage))
    page += "<script src=\"" + ExtPath + "/locale/ext-lang-" + FLanguage + ".js\"></script>" + kCRLF;
  page += FDependencies + StyleTag() + FLibraries + FCustomCSS + kCRLF + "</head>" + kCRLF +
          "<p></p>" + kCRLF + "<script>" + kCRLF;
  if (!FCustomJS.empty()) page += FCustomJS + kCRLF;
  page += "Ext.onReady(function(){" + FScriptLoader + std::string(texts::kLoadingRemoval) +
          "Ext.BLANK_IMAGE_URL=\"" + ExtPath + std::string(texts::kBlankImage) + "\";" + kCRLF +
          std::string(texts::kPageGlobals);
  page += script + "});" + kCRLF + "</script>" + kCRLF;
  page += std::string(texts::kBody) + FCustomHTML + "</html>";
  return page;
}

// ---- errors ---------------------------------------------------------------------------

void TExtThread::ReportError(const std::exception*, const std::string& msg,
                             const std::string& method, const std::string& params) {
  Response.clear();
  std::string text = msg;
  if (FIsAjax && Contains(text, texts::kAccessViolation)) text += texts::kReloadHint;
  text += std::string(texts::kMethodLine) + (method.empty() ? std::string(texts::kHomeMethod) : method);
  if (!params.empty()) text += std::string(texts::kParamsLine) + params;
  ErrorMessage(text);
}

void TExtThread::ErrorMessage(const std::string& msg, const std::string& action) {
  // The message is a string literal whatever it holds; the action is code.
  JSCode(ErrorBoxScript(EscapeJS(StripMarkers(msg), false), action));
}

void TExtThread::ErrorMessage(const std::string& msg, TExtObject* action) {
  ErrorMessage(msg, action ? action->ExtractCommand() : std::string());
}

void TExtThread::Alert(const std::string& msg) { ErrorMessage(msg, std::string()); }

// ---- page settings --------------------------------------------------------------------

void TExtThread::SetPaths() {
  ExtPath = "/ext";
  ImagePath = "/images";
  ExtBuild = "ext-all";
}

std::string TExtThread::FrameworkVersion() const { return "0.0.0.000"; }

std::string TExtThread::OrvPath() const { return "/orv-" + FrameworkVersion() + "/"; }

void TExtThread::SetLibrary(const std::string& library, bool css, bool) {
  if (library.empty()) {
    FLibraries.clear();
    return;
  }
  if (css)
    FLibraries += "<link rel=stylesheet href=\"" + library + "\" />" + kCRLF;
  else
    FLibraries += "<script src=\"" + library + "\"></script>" + kCRLF;
}

void TExtThread::SetCustomJS(const std::string& js) {
  if (js.empty())
    FCustomJS.clear();
  else if (!Contains(FCustomJS, js))
    FCustomJS += js;
}

void TExtThread::SetStyle(const std::string& style) {
  if (style.empty())
    FStyle.clear();
  else if (!Contains(FStyle, style))
    FStyle += style;
}

std::string TExtThread::StyleTag() const {
  return FStyle.empty() ? "" : "<style>" + FStyle + "</style>" + kCRLF;
}

void TExtThread::SetIconCls(const std::vector<std::string>& icons) {
  for (const auto& name : icons) {
    std::string url = ImagePath + "/" + name + ".png";
    // Looked up below our own web root; the message names the URL, not the server folder.
    if (!FileExists(WebRoot() + url))
      throw EExtError(std::string(texts::kImageFilePrefix) + url +
                      std::string(texts::kImageFileSuffix));
    SetStyle("." + name + "{background-image:url(\"" + url + "\") !important}");
  }
}

// ---- events ---------------------------------------------------------------------------

void TExtThread::HandleEvent() {
  if (GetQuery("IsEvent") != "1") return;
  std::string name = GetQuery("Obj");
  std::string evt = GetQuery("Evt");
  if (TExtObject* obj = FindObject(name)) {
    if (obj->FHandleEventIntercept && obj->FHandleEventIntercept(obj, evt)) return;
    obj->HandleEvent(evt);
    return;
  }
  if (SameText(evt, "data")) {
    Response = std::string(texts::kEmptyDataReply);
    return;
  }
  if (FShowObjectErrors)
    ReportError(nullptr,
                std::string(texts::kObjectNotFoundPrefix) + name +
                    std::string(texts::kObjectNotFoundSuffix),
                "HandleEvent", "");
}

}  // namespace orv
