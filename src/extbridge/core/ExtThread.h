// TExtThread: the bridge's session of one browser. Adds the response buffer discipline that
// every proxy relies on, the request preparation and finishing, the start page and the
// error boxes to the HTTP session.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "extbridge/core/ExtSession.h"

namespace orv {

enum class TBrowser { brUnknown, brIE, brFirefox, brChrome, brSafari, brOpera, brKonqueror };

class TExtThread : public TIdExtSession {
 public:
  // CreateInitialized: sessions made by the server's session list.
  TExtThread(TIdExtSessionList* owner, std::string sessionID, std::string remoteIP);
  // Create(NewSocket): a stand-alone session, as tests make one.
  TExtThread();

  void ListPublished(std::vector<TPublishedMethod>& out) const override;

  // The insertion rule of the response buffer.
  void JSCode(const std::string& js, const std::string& jsClassName = "",
              const std::string& jsName = "", const std::string& owner = "");
  void RemoveLastFromResponse(const std::string& text);
  std::string TakeSequence();
  void ApplyJSReturns();

  bool PrepareRequest() override;
  void FinishRequest() override;
  void ReportError(const std::exception* e, const std::string& msg, const std::string& method,
                   const std::string& params) override;
  void ErrorMessage(const std::string& msg, const std::string& action = "");
  void ErrorMessage(const std::string& msg, TExtObject* action);
  void Alert(const std::string& msg);

  void SetPaths() override;
  virtual std::string FrameworkVersion() const;
  std::string OrvPath() const;
  void SetLibrary(const std::string& library = "", bool css = false, bool hasDebug = false);
  void SetCustomJS(const std::string& js = "");
  void SetStyle(const std::string& style = "");
  std::string StyleTag() const;
  void SetIconCls(const std::vector<std::string>& icons);
  void SetDependencies(const std::string& value) { FDependencies = value; }
  void SetScriptLoader(const std::string& value) { FScriptLoader = value; }
  // The start page around the request's JavaScript.
  std::string StartPage(const std::string& script) const;

  // The event entry point (published as "HandleEvent").
  virtual void HandleEvent();

  bool IsAjax() const { return FIsAjax; }
  std::uint32_t Sequence = 0;

  bool FShowObjectErrors = false;
  std::string FCustomHTML, FCustomCSS, FCustomMeta;
  std::string FDependencies, FScriptLoader, FStyle, FLibraries, FCustomJS;
  std::string FLanguage;
  std::vector<std::pair<std::string, std::string>> JSReturns;
  TBrowser FBrowser = TBrowser::brUnknown;
  std::string CharSet;
  bool HTMLQuirksMode = false;
  std::string Theme;
  std::string ExtPath, ImagePath, ExtBuild;

 private:
  void MoveDeclaration(const std::string& js, const std::string& ownerName, std::size_t after);
};

// The error box statement for an already escaped message and an optional action (code).
std::string ErrorBoxScript(const std::string& escapedMsg, const std::string& action = "");

// The current session as the bridge's session; raises EExtError when the thread serves none.
TExtThread& CurrentThread();

}  // namespace orv
