// A server module of a test class on a free port below a scratch folder, and what the
// black-box tests read back: its sessions, its folders and its log.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "extbridge/HttpClient.h"
#include "support/TestSupport.h"
#include "extbridge/core/ExtObject.h"
#include "framework/model/Form.h"
#include "framework/server/MainModule.h"
#include "framework/server/ServerModule.h"

namespace orv::test {

// The module class the tests create; `Configure` runs in its constructor, before the
// module reads its (absent) form resource and starts.
class TTestServerModule : public TOrvWebServerModule {
  ORV_CLASS(TTestServerModule)
  explicit TTestServerModule(TComponent* owner);
  ~TTestServerModule() override;
  // The application's road: the registered main-module and main-form classes are bound.
  void BindApplication() override;

  static std::function<void(TTestServerModule&)> Configure;
  // The port it listened on when its destruction began (0 when it did not listen).
  static std::uint16_t LastPortAtDestruction;
};

// The stand-ins of the report application: a main module, and a main form whose one
// proxy passes its events to `OnEvent`.
class TTestMainModule : public TOrvWebMainModule {
  ORV_CLASS(TTestMainModule)
  explicit TTestMainModule(TComponent* owner) : TOrvWebMainModule(owner) {}
};

class TEventProbe : public TExtObject {
 public:
  static const TExtClassInfo ClassInfo;
  using TExtObject::TExtObject;
  const TExtClassInfo& ExtClass() const override { return ClassInfo; }
  std::string JSClassName() const override { return "Ext.Button"; }
  void HandleEvent(const std::string& eventName) override;
};

class TTestMainForm : public TOrvForm {
  ORV_CLASS(TTestMainForm)
  explicit TTestMainForm(TComponent* owner);
  // The per-response hooks run these when set (tests set them before a request).
  static std::function<void()> OnRenderPending;
  static std::function<void()> OnAfterRenderPending;
  void RenderPending() override;
  void AfterRenderPending() override;
  TEventProbe* Probe = nullptr;  // the session's proxy registry owns it
  // The probe's events: the event name and the "_seq_" text of the request.
  static std::function<void(const std::string& event, const std::string& seq)> OnEvent;
  // The probe's name as requests send it in "Obj".
  std::string ProbeName() const;
};

// Texts that request turns on the server's threads report to the test thread, in order.
class SharedEntries {
 public:
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_back(entry);
  }
  std::vector<std::string> Entries() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
  }

 private:
  mutable std::mutex lock_;  // guards entries_
  std::vector<std::string> entries_;
};

class ServerFixture {
 public:
  // Starts a module whose start folder is the scratch folder, on a free port of 127.0.0.1.
  explicit ServerFixture(std::function<void(TTestServerModule&)> configure = {});
  ~ServerFixture();

  TOrvWebServerModule& Module() { return *FModule; }
  std::uint16_t Port() const { return FPort; }
  const TempDir& Folder() const { return FDir; }
  std::string LogText() const;
  void Stop();

  HttpReply Get(const std::string& target, const std::vector<std::pair<std::string, std::string>>& headers = {}) const;
  HttpReply Post(const std::string& target, const std::string& body, bool ajax) const;
  // Opens a session with "/" (plus `query`) and returns its id.
  std::string OpenSession(const std::string& query = "");
  // The session of that id (null when gone).
  std::shared_ptr<TOrvWebSession> Session(const std::string& id) const;

 private:
  TempDir FDir;
  std::unique_ptr<TOrvWebServerModule> FModule;
  std::uint16_t FPort = 0;
};

}  // namespace orv::test
