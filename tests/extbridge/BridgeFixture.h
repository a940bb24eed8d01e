// A bridge session without HTTP: a test can emit JavaScript through proxies and read the
// response buffer, as one request of a browser session would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "extbridge/core/ExtThread.h"
#include "extbridge/core/JSEncoding.h"

namespace orv::test {

class TPlainThread : public TExtThread {
 public:
  using TExtThread::TExtThread;
  void Home() override {}
};

// "O", U+0004, hex, U+0004: a proxy name as the buffer holds it.
inline std::string N(const std::string& hex) {
  return "O" + std::string(1, kNameBracket) + hex + std::string(1, kNameBracket);
}

// Shows the markers as the visible symbols the examples use (U+2401 to U+2405).
inline std::string Visible(const std::string& s) {
  static const char* kSymbols[] = {"", "␁", "␂", "␃", "␄", "␅"};
  std::string out;
  for (char c : s) {
    if (c >= 1 && c <= 5)
      out += kSymbols[static_cast<int>(c)];
    else
      out += c;
  }
  return out;
}

class BridgeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    thread = std::make_unique<TPlainThread>();
    SetCurrentSession(thread.get());
    BeginRequest(false);
  }
  void TearDown() override {
    SetCapturing(false);
    thread.reset();
    SetCurrentSession(nullptr);
  }

  // Starts a new request: an empty buffer, the given parameters, the ajax header when asked.
  void BeginRequest(bool ajax, const std::string& params = "") {
    request = TExtRequest{};
    request.UnparsedParams = params;
    if (ajax) request.RawHeaders.emplace_back("X-Requested-With", "XMLHttpRequest");
    thread->FCurrentRequest = &request;
    thread->FCurrentResponse = &response;
    thread->Response.clear();
    thread->FParams.clear();
    std::size_t start = 0;
    while (!params.empty()) {
      std::size_t amp = params.find('&', start);
      thread->FParams.push_back(params.substr(start, amp - start));
      if (amp == std::string::npos) break;
      start = amp + 1;
    }
    thread->PrepareRequest();
  }

  std::string& Buffer() { return thread->Response; }
  std::string Shown() { return Visible(thread->Response); }

  std::unique_ptr<TPlainThread> thread;
  TExtRequest request;
  TExtResponse response;
};

}  // namespace orv::test
