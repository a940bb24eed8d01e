// Session-scoped component names over HTTP: with the server's module hooks in, a form
// resource read during a request binds to its own session's main module, root names are
// unique per session, and the session's forms come before its data modules.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "ServerFixture.h"
#include "framework/server/Application.h"
#include "framework/server/Session.h"
#include "platform/components/DataModule.h"
#include "platform/rtti/FormReader.h"
#include "platform/rtti/Published.h"
#include "platform/rtti/Resources.h"

namespace orv::test {

// The main module as the application names it, holding the source forms bind to.
class THooksMainModule : public TOrvWebMainModule {
  ORV_CLASS(THooksMainModule)
  using TOrvWebMainModule::TOrvWebMainModule;
};

class THooksSource : public TComponent {
  ORV_CLASS(THooksSource)
  using TComponent::TComponent;
};

// A control bound to a source by a component reference.
class THooksControl : public TComponent {
  ORV_CLASS(THooksControl)
  using TComponent::TComponent;
  TComponent* DataSource() const { return FDataSource; }
  void SetDataSource(TComponent* source) {
    if (FDataSource) RemoveFreeNotification(FDataSource);
    FDataSource = source;
    if (FDataSource) FreeNotification(FDataSource);
  }
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FDataSource) FDataSource = nullptr;
  }

 private:
  TComponent* FDataSource = nullptr;  // not owned
};

class THooksForm : public TComponent {
  ORV_CLASS(THooksForm)
  using TComponent::TComponent;
};

class THooksDataModule : public TDataModule {
  ORV_CLASS(THooksDataModule)
  using TDataModule::TDataModule;
};

ORV_PUBLISHED(THooksMainModule, TOrvWebMainModule) {}
ORV_PUBLISHED(THooksSource, TComponent) {}
ORV_PUBLISHED(THooksControl, TComponent) {
  c.Prop<&THooksControl::DataSource, &THooksControl::SetDataSource>("DataSource");
}
ORV_PUBLISHED(THooksForm, TComponent) {}
ORV_PUBLISHED(THooksDataModule, TDataModule) {}

namespace {

constexpr std::array<TFormResource, 2> kResources = {{
    {"THOOKSMAINMODULE",
     "object OrvMainModule: THooksMainModule\n  object DataSource1: THooksSource\n  end\nend\n"},
    {"THOOKSDATAMODULE", "object ReportData: THooksDataModule\nend\n"},
}};

constexpr const char* kBoundForm = R"(object BoundForm: THooksForm
  object Grid1: THooksControl
    DataSource = OrvMainModule.DataSource1
  end
end
)";

// What request turns saw, reported to the test thread, and how many ran to their end.
class Findings : public SharedEntries {
 public:
  void Count() { ++runs_; }
  int Runs() const { return runs_; }

 private:
  std::atomic<int> runs_{0};
};

// A server whose sessions make a THooksMainModule, and the main form's probe running
// `handler` inside each event's request turn.
class HooksServer {
 public:
  explicit HooksServer(std::function<void(const std::string& event)> handler)
      : server([](TTestServerModule& m) {
          m.OnBeforeInit = [&m](TObject*) {
            m.MainModuleClass = &TOrvWebMainModule::Create<THooksMainModule>;
          };
        }) {
    RegisterResources(kResources);
    RegisterClasses({&THooksSource::StaticClass(), &THooksControl::StaticClass()});
    TTestMainForm::OnEvent = [handler = std::move(handler)](const std::string& event, const std::string&) {
      handler(event);
    };
  }
  ~HooksServer() { TTestMainForm::OnEvent = nullptr; }

  // Opens a session; returns its id and the name its probe goes by.
  std::pair<std::string, std::string> Open() {
    const std::string id = server.OpenSession();
    auto session = server.Session(id);
    TComponent* mainForm = session && session->MainModule() ? session->MainModule()->GetMainForm() : nullptr;
    auto* form = dynamic_cast<TTestMainForm*>(mainForm);
    return {id, form ? form->ProbeName() : ""};
  }

  HttpReply Event(const std::pair<std::string, std::string>& session, const std::string& evt) const {
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Type", "application/x-www-form-urlencoded"}, {"X-Requested-With", "XMLHttpRequest"}};
    return HttpRequest(server.Port(), "POST", "/HandleEvent", headers,
                       "_S_ID=" + session.first + "&IsEvent=1&Obj=" + session.second + "&Evt=" + evt);
  }

  ServerFixture server;
};

// Reads the bound form in the current session and checks what its reference reached.
void ReadBoundForm(Findings& findings) {
  TOrvWebSession* session = CurrentSession();
  TComponent* source = session->MainModule()->FindComponent("DataSource1");
  THooksForm form(nullptr);
  ReadComponentText(form, kBoundForm);
  auto* grid = dynamic_cast<THooksControl*>(form.FindComponent("Grid1"));
  if (!grid || !source || grid->DataSource() != source)
    findings.Add("session " + session->SessionID() + " bound to another source");
  findings.Count();
}

// Two sessions read the same form resource at once on their own request threads; each
// form binds to its own session's main module, which both sessions name alike.
TEST(SessionComponents, FormsBindToTheirOwnSessionsMainModule) {
  Findings findings;
  HooksServer hooks([&](const std::string& event) {
    if (event == "bind") ReadBoundForm(findings);
  });
  const auto a = hooks.Open();
  const auto b = hooks.Open();
  ASSERT_FALSE(a.second.empty());
  ASSERT_FALSE(b.second.empty());
  for (const auto& id : {a.first, b.first})
    EXPECT_EQ(hooks.server.Session(id)->MainModule()->Name(), "OrvMainModule") << id;

  std::atomic<int> failedReplies{0};
  std::vector<std::thread> clients;
  for (const auto& session : {a, b})
    clients.emplace_back([&, session] {
      for (int i = 0; i < 25; ++i)
        if (hooks.Event(session, "bind").status != 200) ++failedReplies;
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(failedReplies, 0);
  EXPECT_EQ(findings.Runs(), 50);
  EXPECT_EQ(findings.Entries(), std::vector<std::string>{});
}

// A second root of one resource name gets "_1" only while its own session has the first;
// another session's does not count, and a freed one leaves the name free again.
TEST(SessionComponents, RootNamesAreUniqueWithinTheSession) {
  Findings names;
  HooksServer hooks([&](const std::string& event) {
    TComponent* app = CurrentSession()->Application();
    const auto make = [&] {
      auto* module = new THooksDataModule(app);  // the session's application object owns it
      InitInheritedComponent(*module, TDataModule::StaticClass());
      names.Add(event + ":" + module->Name());
      return module;
    };
    if (event == "first") {
      THooksDataModule* first = make();
      make();
      delete first;
      make();
    } else {
      make();
    }
  });
  const auto a = hooks.Open();
  const auto b = hooks.Open();
  EXPECT_EQ(hooks.Event(a, "first").status, 200);
  EXPECT_EQ(hooks.Event(b, "other").status, 200);
  EXPECT_EQ(names.Entries(), (std::vector<std::string>{"first:ReportData", "first:ReportData_1",
                                                       "first:ReportData", "other:ReportData"}));
}

// The session's forms are found before its data modules, except inline frames.
TEST(SessionComponents, SessionFormsComeBeforeDataModulesButNotInlineFrames) {
  Findings findings;
  HooksServer hooks([&](const std::string&) {
    TOrvWebSession* session = CurrentSession();
    auto module = std::make_unique<THooksDataModule>(nullptr);
    module->SetName("Shared");
    TComponent form(nullptr);
    form.SetName("shared");
    session->AddSessionForm(&form);
    if (FindGlobalComponent("SHARED") != &form) findings.Add("the form was not found first");
    form.SetComponentState(csInline);
    if (FindGlobalComponent("Shared") != module.get()) findings.Add("an inline frame was found");
    session->RemoveSessionForm(&form);
    module.reset();
    if (FindGlobalComponent("Shared") != nullptr) findings.Add("a freed module was found");
    findings.Count();
  });
  const auto a = hooks.Open();
  EXPECT_EQ(hooks.Event(a, "find").status, 200);
  EXPECT_EQ(findings.Runs(), 1);
  EXPECT_EQ(findings.Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace orv::test
