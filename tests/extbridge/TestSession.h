// The session the HTTP tests and the browser test talk to: its start page declares a window
// holding a button; the button's server-side click handler retitles the window with the
// value the click sent.
#pragma once

#include <memory>
#include <string>

#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/ExtThread.h"

namespace orv::test {

class TTestPanel;

inline constexpr const char* kTestWindowTitle = "Bridge test";
inline constexpr const char* kTestClickValue = "a&b=c%d+e\"f/*g*/ \xC3\xA4\xE2\x82\xAC";
inline constexpr const char* kClickedPrefix = "Clicked: ";

class TTestSession : public TExtThread {
 public:
  using TExtThread::TExtThread;
  void SetPaths() override;
  void Home() override;
  void ListPublished(std::vector<TPublishedMethod>& out) const override;
  void Fail();  // a published operation that raises

 private:
  TTestPanel* FWindow = nullptr;  // owned by the session's registry
};

TIdExtSessionClass TestSessionClass();

}  // namespace orv::test
