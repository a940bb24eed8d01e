// TOrvWebApplication: the application object of one browser session. It owns the
// session's web forms, holds its cookies, the parameters of its first page, what the
// browser reported about itself and its viewport size, and links the session to its main
// module. Used only by the thread that holds the session's turn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extbridge/core/HttpExchange.h"
#include "platform/components/Component.h"
#include "platform/text/DateTime.h"
#include "platform/text/Strings.h"

namespace orv {

class TOrvWebSession;

struct TIdCookie {
  std::string Name, Value, Path;
  TDateTime Expires = 0;  // 0: a cookie of the browser session
  bool Secure = false;
  bool HttpOnly = false;
  // The cookie as a Set-Cookie header (and a document.cookie assignment) carries it.
  std::string ClientCookie() const;
};

class TOrvWebCookies : public TPersistent {
  ORV_CLASS(TOrvWebCookies)
  TOrvWebCookies() = default;

  // An empty (trimmed) name does nothing; otherwise replaces or adds the cookie and, during
  // an ajax request, queues the script that sets it in the browser.
  void PutCookie(const std::string& name, const std::string& value, TDateTime expires = 0,
                 bool secure = false, bool httpOnly = false, const std::string& path = "/");
  void QueueCookieScript(const TIdCookie& cookie);
  std::string TakeCookieScript(bool clear);
  bool TakeChanged();
  bool AjaxFlag = false;

  int Count() const { return static_cast<int>(FCookies.size()); }
  std::string GetValue(int index) const;
  std::string GetName(int index) const;
  std::string GetItem(int index) const;
  const TIdCookie* GetNameCookie(const std::string& name) const;
  const TIdCookie* GetIndexCookie(int index) const;
  std::string GetNameValue(const std::string& name) const;

  void Assign(const TPersistent& source) override;
  // From the request's cookies (name, value pairs).
  void AssignFrom(const THeaderList& requestCookies);
  // Set-Cookie headers for every cookie of the set.
  void AssignTo(THeaderList& responseHeaders) const;

 private:
  TIdCookie* Find(const std::string& name);
  std::vector<TIdCookie> FCookies;
  bool FChanged = false;
  std::string FPendingScript;
};

// Client flags, as ParseClientInfo sets them.
enum TOrvClientFlag : std::uint32_t {
  cfIE = 0x1, cfIE6 = 0x2, cfIE7 = 0x4, cfIE8 = 0x8, cfIE9 = 0x10,
  cfGecko = 0x20, cfGecko2 = 0x40, cfGecko3 = 0x80,
  cfChrome = 0x200, cfSafari = 0x400, cfSafari2 = 0x800, cfSafari3 = 0x1000, cfSafari4 = 0x2000,
  cfWebkit = 0x4000, cfLinux = 0x8000, cfWindows = 0x10000, cfMac = 0x20000,
};

class TOrvWebApplication : public TComponent {
  ORV_CLASS(TOrvWebApplication)
  explicit TOrvWebApplication(TComponent* owner);
  // Frees the owned forms first, while the application is still current.
  ~TOrvWebApplication() override;

  TOrvWebSession* Session = nullptr;  // not owned: the session owns us
  std::string RemoteIP;
  TStrings Params;  // decoded query parameters of the session's first page
  int ViewportWidth = 0, ViewportHeight = 0;
  std::uint32_t ClientFlags = 0;
  std::string BrowserName;
  int BrowserVersion = 0;
  std::string OSName;
  TComponent* MainModule = nullptr;  // not owned: the session frees it
  TOrvWebCookies Cookies;

  // The value of a first-page parameter, '' when absent.
  std::string ParamValue(const std::string& name) const;
  void SetViewportSize(int width, int height);
  // "br=..;os=..;bv=.." as the page's viewport reports it.
  void ParseClientInfo(const std::string& text);
  void TerminateSession(const std::string& message);
  static std::string ApplicationTitle();
  // Every form the application object owns, in owner order, writes its pending changes
  // into the reply; then each hears that rendering is over, also when one failed (the
  // first failure is raised after that).
  void FlushForms();

  // The cookie set of `app`: its own for an application object, the process's desktop set
  // for anything else.
  static TOrvWebCookies& GetCookies(TComponent* app);
};

// The thread's current application object (not owned).
TOrvWebApplication* OrvApplication();
void SetOrvApplication(TOrvWebApplication* application);

}  // namespace orv
