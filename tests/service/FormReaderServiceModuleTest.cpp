// The service module is built from its own form resource: its components, their settings
// and its events as the resource gives them.
#include <gtest/gtest.h>

#include "platform/rtti/TypInfo.h"
#include "service/ServiceModule.h"

namespace orv {
namespace {

TEST(ServiceModuleResource, ComponentsAndSettingsComeFromTheResource) {
  const auto module = TOrvaneMikrotikLogger::Create(nullptr);
  EXPECT_EQ(module->Name(), "OrvaneMikrotikLogger");
  EXPECT_EQ(module->DisplayName, "Orvane Mikrotik Logger");
  EXPECT_FALSE(module->AllowPause);
  EXPECT_TRUE(module->AllowStop);

  // In the resource's order, each reachable through the module's field of its name.
  const std::vector<std::pair<TComponent*, const char*>> expected = {
      {module->IdSyslogServer1, "TIdSyslogServer"}, {module->DataConnection, "TZConnection"},
      {module->InsertQ, "TZQuery"},                 {module->SelectQ, "TZReadOnlyQuery"},
      {module->DHCPLogGenerator, "TOrvTimer"},
  };
  ASSERT_EQ(module->ComponentCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < module->ComponentCount(); ++i) {
    EXPECT_EQ(module->Components(i), expected[i].first) << i;
    EXPECT_EQ(module->Components(i)->ClassName(), expected[i].second);
  }

  EXPECT_TRUE(module->IdSyslogServer1->ThreadedEvent);
  EXPECT_FALSE(module->IdSyslogServer1->Active());
  EXPECT_EQ(module->DataConnection->Protocol, "mysql-5");
  EXPECT_EQ(module->DataConnection->Port, 0);
  EXPECT_EQ(module->DataConnection->HostName, "");
  EXPECT_EQ(module->DataConnection->Properties, (TStrings{"controls_cp=CP_UTF16"}));
  EXPECT_TRUE(module->DataConnection->UTF8StringsAsWideField);
  EXPECT_FALSE(module->DataConnection->Connected());
  EXPECT_EQ(module->InsertQ->Connection, module->DataConnection);
  EXPECT_EQ(module->SelectQ->Connection, module->DataConnection);
  EXPECT_EQ(module->SelectQ->SQL.Count(), 0);
  EXPECT_EQ(module->DHCPLogGenerator->Interval(), 259200000u);
  EXPECT_TRUE(module->DHCPLogGenerator->Enabled());
  EXPECT_FALSE(module->DHCPLogGenerator->RunOnce());
}

TEST(ServiceModuleResource, EventsAreBoundToTheModulesHandlers) {
  const auto module = TOrvaneMikrotikLogger::Create(nullptr);
  struct Binding {
    TObject* Source;
    const char* Event;
    const char* Handler;
  };
  const Binding bindings[] = {
      {module.get(), "OnStart", "OrvWebServiceStart"},
      {module.get(), "OnStop", "OrvWebServiceStop"},
      {module.get(), "OnShutdown", "OrvWebServiceShutdown"},
      {module->IdSyslogServer1, "OnSyslog", "IdSyslogServer1Syslog"},
      {module->IdSyslogServer1, "OnStatus", "IdSyslogServer1Status"},
      {module->DataConnection, "AfterDisconnect", "DataConnectionAfterDisconnect"},
      {module->DHCPLogGenerator, "OnTimer", "DHCPLogGeneratorTimer"},
  };
  for (const Binding& b : bindings) {
    const TMethod expected = MethodAddress(*module, b.Handler);
    ASSERT_TRUE(expected) << b.Handler;
    EXPECT_EQ(GetMethodProp(*b.Source, b.Event), expected) << b.Event;
  }

  // "OnStart" of the resource is the web service's redeclared event; the platform
  // service's own, which the web service keeps for its hook, is the inherited declaration.
  EXPECT_EQ(GetPropInfo(*module, "OnStart")->Declaring, &TOrvWebService::StaticClass());
  EXPECT_EQ(FindInheritedWriteProp(*module, "OnStart")->Declaring, &TService::StaticClass());
  EXPECT_TRUE(static_cast<bool>(module->TService::OnStart));
  EXPECT_EQ(EventParamCount(module->ClassType(), "OnStart"), 2);
}

}  // namespace
}  // namespace orv
