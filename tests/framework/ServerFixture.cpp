#include "ServerFixture.h"

#include "framework/server/Logger.h"
#include "framework/server/Session.h"
#include "framework/server/Sessions.h"
#include "platform/rtti/Published.h"

namespace orv::test {

std::function<void(TTestServerModule&)> TTestServerModule::Configure;
std::uint16_t TTestServerModule::LastPortAtDestruction = 0;

ORV_PUBLISHED(TTestServerModule, TOrvWebServerModule) {}

TTestServerModule::TTestServerModule(TComponent* owner) : TOrvWebServerModule(owner) {
  Port = 0;
  Bindings.Add("127.0.0.1");
  if (Configure) Configure(*this);
}

TTestServerModule::~TTestServerModule() { LastPortAtDestruction = BoundPort(); }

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

}  // namespace orv::test
