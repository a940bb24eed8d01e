// TOrvExtServer: the HTTP front of the server module. Every request enters the framework
// through CommandGet on its connection thread: file paths go to file serving, everything
// else finds or opens its session; what escapes becomes an end page.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/ExtThread.h"
#include "platform/text/Strings.h"

namespace orv {

class TOrvWebServerModule;

class TOrvExtServer : public TIdExtApplication {
 public:
  explicit TOrvExtServer(TOrvWebServerModule& module);
  // Waits until no request is inside CommandGet, then stops the HTTP server.
  ~TOrvExtServer() override;

  void ActivateHttpServer();
  void CommandGet(TExtRequest& request, TExtResponse& response);
  int ActiveRequests() const { return FActiveRequests; }

 private:
  TOrvWebServerModule& FModule;
  std::atomic<int> FActiveRequests{0};
};

// A path with any character that is not an ASCII letter is a file request.
bool IsFileRequest(const TExtRequest& request);
bool IsAjaxRequest(const TExtRequest& request);
std::string StripLeadingSlash(std::string_view text);
std::string RestartUrl(const std::string& host, const std::string& path);
// The script that replaces the browser's page by the template filled with the message and
// the URL (both HTML-escaped); bare for an ajax request, else inside a script tag.
std::string EndPageScript(const std::string& message, const std::string& url,
                          const std::string& prefix, const TStrings* pageTemplate, bool isAjax);
std::string WrapScriptTag(const std::string& text, bool raw);

}  // namespace orv
