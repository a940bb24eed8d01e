// The main module's form list, main form and theme, without a server.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "framework/server/Application.h"
#include "framework/server/MainModule.h"
#include "platform/rtti/Published.h"

namespace orv::test {

class TOtherForm : public TComponent {
  ORV_CLASS(TOtherForm)
  explicit TOtherForm(TComponent* owner) : TComponent(owner) {}
};
class TDerivedForm : public TOtherForm {
  ORV_CLASS(TDerivedForm)
  explicit TDerivedForm(TComponent* owner) : TOtherForm(owner) {}
};
ORV_PUBLISHED(TOtherForm, TComponent) {}
ORV_PUBLISHED(TDerivedForm, TOtherForm) {}

namespace {

TEST(MainModule, ThemeIsTrimmedLowerCaseAndNeverEmpty) {
  TTestMainModule module(nullptr);
  EXPECT_EQ(module.Theme(), "blue");
  const std::pair<const char*, const char*> cases[] = {{"  Gray ", "gray"}, {"", "blue"}, {"   ", "blue"}, {"NEPTUNE", "neptune"}};
  for (const auto& [value, stored] : cases) {
    module.SetTheme(value);
    EXPECT_EQ(module.Theme(), stored) << value;
  }
}

TEST(MainModule, FormsAreFoundByExactClassAndLeaveWhenFreed) {
  TOrvWebApplication app(nullptr);
  auto module = TOrvWebMainModule::Create<TTestMainModule>(nullptr, &app);
  EXPECT_EQ(app.MainModule, module.get());
  EXPECT_EQ(module->FindOrCreateForm(TOtherForm::StaticClass(), false), nullptr);
  TComponent* form = module->FindOrCreateForm(TOtherForm::StaticClass(), true);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Owner(), &app);
  EXPECT_EQ(module->FindOrCreateForm(TOtherForm::StaticClass(), true), form);
  // A descendant is another class.
  TComponent* derived = module->FindOrCreateForm(TDerivedForm::StaticClass(), true);
  EXPECT_NE(derived, form);
  EXPECT_EQ(module->Forms().size(), 2u);
  delete form;  // the owner lets go of it, and so does the module
  EXPECT_EQ(module->Forms(), (std::vector<TComponent*>{derived}));
  EXPECT_EQ(module->FindOrCreateForm(TOtherForm::StaticClass(), false), nullptr);
  EXPECT_FALSE(module->Closed());
}

}  // namespace
}  // namespace orv::test
