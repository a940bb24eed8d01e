#include "framework/server/Application.h"

#include <ctime>
#include <exception>
#include <vector>

#include "extbridge/core/JSEncoding.h"
#include "framework/model/Form.h"
#include "framework/server/ServerModule.h"
#include "framework/server/Session.h"
#include "platform/rtti/Published.h"
#include "platform/text/Text.h"
#include "platform/web/HttpDate.h"
#include "platform/web/UrlCoding.h"

namespace orv {

namespace {

thread_local TOrvWebApplication* tApplication = nullptr;

std::time_t ToTimeT(TDateTime value) {
  DateParts p = DecodeDateTime(value);
  std::tm tm{};
  tm.tm_year = p.Year - 1900;
  tm.tm_mon = p.Month - 1;
  tm.tm_mday = p.Day;
  tm.tm_hour = p.Hour;
  tm.tm_min = p.Minute;
  tm.tm_sec = p.Second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);  // date-times are local wall-clock time
}

}  // namespace

TOrvWebApplication* OrvApplication() { return tApplication; }
void SetOrvApplication(TOrvWebApplication* application) { tApplication = application; }

// ---- cookies ------------------------------------------------------------------------

ORV_PUBLISHED(TOrvWebCookies, TPersistent) {}

std::string TIdCookie::ClientCookie() const {
  std::string text = Name + "=" + Value;
  if (!Path.empty()) text += "; path=" + Path;
  if (Expires != 0) text += "; expires=" + FormatHttpDate(ToTimeT(Expires));
  if (Secure) text += "; secure";
  if (HttpOnly) text += "; httponly";
  return text;
}

TIdCookie* TOrvWebCookies::Find(const std::string& name) {
  for (TIdCookie& c : FCookies)
    if (c.Name == name) return &c;
  return nullptr;
}

void TOrvWebCookies::PutCookie(const std::string& name, const std::string& value,
                               TDateTime expires, bool secure, bool httpOnly,
                               const std::string& path) {
  const std::string trimmed = Trim(name);
  if (trimmed.empty()) return;
  FChanged = true;
  TIdCookie* cookie = Find(trimmed);
  if (!cookie) cookie = &FCookies.emplace_back();
  *cookie = TIdCookie{trimmed, value, path, expires, secure, httpOnly};
  QueueCookieScript(*cookie);
}

void TOrvWebCookies::QueueCookieScript(const TIdCookie& cookie) {
  if (!AjaxFlag) return;
  FPendingScript += "document.cookie=" + ToJSLiteral(cookie.ClientCookie()) + ";";
}

std::string TOrvWebCookies::TakeCookieScript(bool clear) {
  std::string script = FPendingScript;
  if (clear) FPendingScript.clear();
  return script;
}

bool TOrvWebCookies::TakeChanged() { return std::exchange(FChanged, false); }

const TIdCookie* TOrvWebCookies::GetIndexCookie(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &FCookies[static_cast<std::size_t>(index)];
}

std::string TOrvWebCookies::GetValue(int index) const {
  const TIdCookie* c = GetIndexCookie(index);
  return c ? c->Value : "";
}

std::string TOrvWebCookies::GetName(int index) const {
  const TIdCookie* c = GetIndexCookie(index);
  return c ? c->Name : "";
}

std::string TOrvWebCookies::GetItem(int index) const {
  const TIdCookie* c = GetIndexCookie(index);
  return c ? c->ClientCookie() : "";
}

const TIdCookie* TOrvWebCookies::GetNameCookie(const std::string& name) const {
  for (const TIdCookie& c : FCookies)
    if (c.Name == name) return &c;
  return nullptr;
}

std::string TOrvWebCookies::GetNameValue(const std::string& name) const {
  const TIdCookie* c = GetNameCookie(name);
  return c ? c->Value : "";
}

void TOrvWebCookies::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TOrvWebCookies*>(&source);
  if (!other) return TPersistent::Assign(source);
  FCookies = other->FCookies;
}

void TOrvWebCookies::AssignFrom(const THeaderList& requestCookies) {
  FCookies.clear();
  for (const auto& [name, value] : requestCookies) {
    // A name sent twice keeps its first value, as a browser sends the most specific first.
    if (Find(name)) continue;
    FCookies.push_back(TIdCookie{name, StripMarkers(value), "", 0, false, false});
  }
}

void TOrvWebCookies::AssignTo(THeaderList& responseHeaders) const {
  for (const TIdCookie& c : FCookies) responseHeaders.emplace_back("Set-Cookie", c.ClientCookie());
}

// ---- application object -------------------------------------------------------------

ORV_PUBLISHED(TOrvWebApplication, TComponent) {}

TOrvWebApplication::TOrvWebApplication(TComponent* owner) : TComponent(owner) {
  SetOrvApplication(this);
}

TOrvWebApplication::~TOrvWebApplication() {
  // The forms go while the application is still current: their destructors emit into
  // the session and look for their application. Each detaches itself from our list.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (OrvApplication() == this) SetOrvApplication(nullptr);
}

std::string TOrvWebApplication::ParamValue(const std::string& name) const {
  for (const std::string& line : Params.Lines()) {
    std::size_t eq = line.find('=');
    if (line.compare(0, eq, name) == 0 && (eq == name.size() || eq == std::string::npos))
      return eq == std::string::npos ? "" : line.substr(eq + 1);
  }
  return {};
}

void TOrvWebApplication::SetViewportSize(int width, int height) {
  ViewportWidth = width;
  ViewportHeight = height;
}

namespace {

struct TFlagName {
  std::uint32_t Bit;
  const char* Name;
};

// Browser bits of "br" in the order they are tested; the first match names the browser.
constexpr TFlagName kBrowserBits[] = {{1, "chrome"}, {2, "gecko"},  {4, "ie"},
                                      {8, "opera"},  {16, "safari"}, {32, "webkit"}};
constexpr TFlagName kOSBits[] = {{1, "linux"}, {2, "mac"}, {4, "windows"}};

struct TVersionFlag {
  const char* Browser;
  int Version;  // 0: any version
  std::uint32_t Flag;
};

constexpr TVersionFlag kClientFlags[] = {
    {"ie", 0, cfIE},         {"ie", 6, cfIE6},         {"ie", 7, cfIE7},
    {"ie", 8, cfIE8},        {"ie", 9, cfIE9},         {"gecko", 0, cfGecko},
    {"gecko", 2, cfGecko2},  {"gecko", 3, cfGecko3},   {"chrome", 0, cfChrome},
    {"safari", 0, cfSafari}, {"safari", 2, cfSafari2}, {"safari", 3, cfSafari3},
    {"safari", 4, cfSafari4}, {"webkit", 0, cfWebkit},
};

constexpr TFlagName kOSFlags[] = {{cfLinux, "linux"}, {cfWindows, "windows"}, {cfMac, "mac"}};

int NumberOr0(const std::string& text) {
  try {
    std::size_t used = 0;
    int n = std::stoi(text, &used);
    return used == text.size() ? n : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

void TOrvWebApplication::ParseClientInfo(const std::string& text) {
  auto value = [&](const std::string& name) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(';', start);
      std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      std::size_t eq = part.find('=');
      if (eq != std::string::npos && part.substr(0, eq) == name) return part.substr(eq + 1);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return std::string();
  };
  const int br = NumberOr0(value("br"));
  for (const TFlagName& b : kBrowserBits)
    if (br & static_cast<int>(b.Bit)) {
      BrowserName = b.Name;
      break;
    }
  const int os = NumberOr0(value("os"));
  for (const TFlagName& o : kOSBits)
    if (os & static_cast<int>(o.Bit)) {
      OSName = o.Name;
      break;
    }
  BrowserVersion = NumberOr0(value("bv"));
  ClientFlags = 0;
  for (const TVersionFlag& f : kClientFlags)
    if (SameText(BrowserName, f.Browser) && (f.Version == 0 || f.Version == BrowserVersion))
      ClientFlags |= f.Flag;
  for (const TFlagName& o : kOSFlags)
    if (OSName == o.Name) ClientFlags |= o.Bit;
}

void TOrvWebApplication::TerminateSession(const std::string& message) {
  if (!Session) return;
  Session->FCustomEndMessage = message;
  Session->FTerminated = true;
}

TOrvWebCookies& TOrvWebApplication::GetCookies(TComponent* app) {
  if (auto* web = dynamic_cast<TOrvWebApplication*>(app)) return web->Cookies;
  // The desktop set: made on first use, freed at exit; used by desktop code on its one thread.
  static TOrvWebCookies desktopCookies;
  return desktopCookies;
}

void TOrvWebApplication::FlushForms() {
  std::vector<TOrvForm*> forms;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* form = dynamic_cast<TOrvForm*>(Components(i))) forms.push_back(form);
  std::exception_ptr failure;
  try {
    for (TOrvForm* form : forms) form->RenderPending();
  } catch (...) {
    failure = std::current_exception();
  }
  for (TOrvForm* form : forms) {
    try {
      form->AfterRenderPending();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

std::string TOrvWebApplication::ApplicationTitle() {
  TOrvWebServerModule* module = OrvServerInstance();
  return module ? module->Title : "";
}

}  // namespace orv
