// The key and picture types of the main module and forms: their JSON for the client
// script, and the main module's page options as a form resource sets them.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "framework/model/WebTypes.h"
#include "framework/server/FileRequests.h"
#include "platform/rtti/FormReader.h"

namespace orv::test {
namespace {

TEST(WebTypes, NavigateKeysJson) {
  TOrvNavigateKeys keys;
  EXPECT_EQ(keys.ToJSON(), "{}");
  keys.Enabled = true;
  EXPECT_EQ(keys.ToJSON(), "{e:true,t:true,c:true,gn:{s:0},gp:{s:0},gs:{s:0},gc:{s:0}}");
  keys.HandleTabs = keys.Cycle = false;
  keys.Next.Key = 40;
  keys.Prior.Key = 38;
  keys.Prior.ShiftState = (1u << ussShift) | (1u << ussCtrl);
  keys.KeySubmit.HandleBrowser = true;
  EXPECT_EQ(keys.ToJSON(), "{e:true,gn:{k:40,s:0},gp:{k:38,s:5},gs:{h:true,s:0},gc:{s:0}}");
  // Assigning copies the two movement keys only.
  TOrvNavigateKeys copy;
  copy.Assign(keys);
  EXPECT_EQ(copy.Prior.Key, 38);
  EXPECT_EQ(copy.Next.Key, 40);
  EXPECT_FALSE(copy.Enabled);
  EXPECT_FALSE(copy.KeySubmit.HandleBrowser);
}

TEST(WebTypes, MonitoredKeysJson) {
  TOrvMonitoredKeys keys;
  EXPECT_EQ(keys.ToJSON(), "{a:[]}");
  keys.Keys.Add();  // every value at its default
  TOrvMonitoredKeyItem& range = keys.Keys.Add();
  range.KeyStart = 112;
  range.KeyEnd = 123;
  range.CharStart = 'a';
  range.CharEnd = '\'';
  range.HandleBrowser = false;
  keys.Enabled = keys.KeyEnableAll = true;
  keys.KeyHandleAll = false;
  EXPECT_EQ(keys.ToJSON(),
            "{e:true,ea:true,ha:false,a:[{},{ks:112,ke:123,cs:\"a\",ce:\"'\",h:false}]}");
}

TEST(WebTypes, MainModulePageOptionsFromItsResource) {
  TTestMainModule module(nullptr);
  EXPECT_EQ(module.DocumentKeyOptions, (1u << dkDisableBackSpace) | (1u << dkDisableESC));
  ReadComponentText(module, R"(object TestMain: TTestMainModule
  Theme = 'Gray'
  DocumentKeyOptions = [dkDisableTab]
  BrowserOptions = [boDisableMouseRightClick]
  Background.Url = 'files/back.png'
  NavigateKeys.Enabled = True
  NavigateKeys.Next.Key = 9
  MonitoredKeys.Enabled = True
  MonitoredKeys.Keys = <
    item
      KeyStart = 112
      HandleBrowser = False
    end>
end
)");
  EXPECT_EQ(module.Theme(), "gray");
  EXPECT_EQ(module.DocumentKeyOptions, 1u << dkDisableTab);
  EXPECT_EQ(module.BrowserOptions, 1u << boDisableMouseRightClick);
  EXPECT_EQ(module.Background.GetUrl(), "files/back.png");
  EXPECT_EQ(module.NavigateKeys.ToJSON(), "{e:true,t:true,c:true,gn:{k:9,s:0},gp:{s:0},gs:{s:0},gc:{s:0}}");
  EXPECT_EQ(module.MonitoredKeys.ToJSON(), "{e:true,a:[{ks:112,h:false}]}");
}

// Each web form takes the window base and raises it by 128; a form going gives its share
// back only while no later form has raised it since.
TEST(WebTypes, WindowStackingBase) {
  TTestMainModule module(nullptr);
  const int a = module.TakeWindowBase();
  const int b = module.TakeWindowBase();
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 138);
  module.ReleaseWindowBase(a);  // b still stands above: nothing changes
  EXPECT_EQ(module.WindowBase(), 266);
  module.ReleaseWindowBase(b);
  EXPECT_EQ(module.WindowBase(), 138);
}

TEST(MimeTable, KnownTypesAndAdditions) {
  TOrvMimeTable table;
  struct Case {
    const char* file;
    const char* type;
  };
  const Case before[] = {{"a/b.JS", "text/javascript"}, {"x.csv", "application/octet-stream"},
                         {"noext", "application/octet-stream"}, {"dir.v2/file", "application/octet-stream"},
                         {"lib.dll", "application/octet-stream"}};
  for (const Case& c : before) EXPECT_EQ(table.GetFileMIMEType(c.file), c.type) << c.file;
  table.AddMimeType("csv", "text/plain");
  table.AddMimeType(".JS", "application/javascript");  // replaces, whatever the spelling
  EXPECT_EQ(table.GetFileMIMEType("list.CSV"), "text/plain");
  EXPECT_EQ(table.GetFileMIMEType("app.js"), "application/javascript");
}

}  // namespace
}  // namespace orv::test
