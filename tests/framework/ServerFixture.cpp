#include "ServerFixture.h"

#include "extbridge/core/ExtThread.h"
#include "extbridge/core/JSEncoding.h"
#include "framework/server/Logger.h"
#include "framework/server/WebService.h"
#include "framework/server/Session.h"
#include "framework/server/Sessions.h"
#include "platform/rtti/Published.h"

namespace orv::test {

std::function<void(TTestServerModule&)> TTestServerModule::Configure;
std::uint16_t TTestServerModule::LastPortAtDestruction = 0;

ORV_PUBLISHED(TTestServerModule, TOrvWebServerModule) {}
ORV_PUBLISHED(TTestMainModule, TOrvWebMainModule) {}
ORV_PUBLISHED(TTestMainForm, TOrvForm) {}

const TExtClassInfo TEventProbe::ClassInfo = {"TEventProbe", &TExtObject::ClassInfo};
std::function<void(const std::string&, const std::string&)> TTestMainForm::OnEvent;
std::function<void()> TTestMainForm::OnRenderPending;
std::function<void()> TTestMainForm::OnAfterRenderPending;

void TTestMainForm::RenderPending() {
  if (OnRenderPending) OnRenderPending();
}
void TTestMainForm::AfterRenderPending() {
  if (OnAfterRenderPending) OnAfterRenderPending();
}

void TEventProbe::HandleEvent(const std::string& eventName) {
  if (TTestMainForm::OnEvent) TTestMainForm::OnEvent(eventName, CurrentThread().GetQuery("_seq_"));
}

TTestMainForm::TTestMainForm(TComponent* owner) : TOrvForm(owner) {
  Probe = TExtObject::Create<TEventProbe>();
}

std::string TTestMainForm::ProbeName() const {
  std::string name;
  for (char c : Probe->JSName())
    if (c != kNameBracket) name += c;
  return name;
}

TTestServerModule::TTestServerModule(TComponent* owner) : TOrvWebServerModule(owner) {
  // The tests' application registers its classes once, as the report application will.
  static const bool registered = [] {
    SetMainModuleClass(&TOrvWebMainModule::Create<TTestMainModule>);
    SetMainFormClass(&TTestMainForm::StaticClass());
    return true;
  }();
  (void)registered;
  Port = 0;
  Bindings.Add("127.0.0.1");
  if (Configure) Configure(*this);
}

TTestServerModule::~TTestServerModule() { LastPortAtDestruction = BoundPort(); }

void TTestServerModule::BindApplication() {
  // The binding points the module at the program folder; a test's scratch folder wins.
  const std::string folder = StartFolder();
  BindApplicationClasses(*this);
  if (!folder.empty()) SetStartPath(folder);
}

ServerFixture::ServerFixture(std::function<void(TTestServerModule&)> configure) {
  TTestServerModule::Configure = [&, configure](TTestServerModule& m) {
    m.SetStartPath(FDir.Path());
    if (configure) configure(m);
  };
  FModule = TOrvWebServerModule::CreateForService<TTestServerModule>(true);
  TTestServerModule::Configure = nullptr;
  FPort = FModule->BoundPort();
}

ServerFixture::~ServerFixture() { Stop(); }

void ServerFixture::Stop() { FModule.reset(); }

std::string ServerFixture::LogText() const {
  TOrvLogger reader(nullptr);
  reader.SetRootPath(FDir.Path());
  return ReadFile(reader.FileNameFor(Now()));
}

HttpReply ServerFixture::Get(const std::string& target,
                             const std::vector<std::pair<std::string, std::string>>& headers) const {
  return HttpRequest(FPort, "GET", target, headers);
}

HttpReply ServerFixture::Post(const std::string& target, const std::string& body, bool ajax) const {
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "application/x-www-form-urlencoded"}};
  if (ajax) headers.emplace_back("X-Requested-With", "XMLHttpRequest");
  return HttpRequest(FPort, "POST", target, headers, body);
}

std::string ServerFixture::OpenSession(const std::string& query) {
  auto before = FModule->SessionManager()->Sessions().Snapshot();
  HttpReply reply = Get("/" + query);
  if (reply.status != 200) return {};
  for (const auto& s : FModule->SessionManager()->Sessions().Snapshot())
    if (std::find(before.begin(), before.end(), s) == before.end()) return s->SessionID();
  return {};
}

std::shared_ptr<TOrvWebSession> ServerFixture::Session(const std::string& id) const {
  for (const auto& s : FModule->SessionManager()->Sessions().Snapshot())
    if (s->SessionID() == id) return s;
  return nullptr;
}

}  // namespace orv::test
