#include <gtest/gtest.h>

#include "framework/model/FormPropRouting.h"
#include "platform/components/Component.h"
#include "platform/rtti/Published.h"
#include "platform/rtti/TypInfo.h"

namespace orv::test {

// The platform's desktop form: Caption, Tag, Partner and OnActivate with its own accessors.
class TDeskBaseForm : public TComponent {
  ORV_CLASS(TDeskBaseForm)
  using TComponent::TComponent;
  std::string PlatformCaption;
  int PlatformTag = 0;
  TComponent* PlatformPartner = nullptr;
  TNotifyEvent PlatformOnActivate;
};

// A desktop form of the framework: redeclares the same properties over its own fields.
class TDeskForm : public TDeskBaseForm {
  ORV_CLASS(TDeskForm)
  using TDeskBaseForm::TDeskBaseForm;
  std::string OwnCaption;
  int OwnTag = 0;
  TComponent* OwnPartner = nullptr;
  TNotifyEvent OwnOnActivate;
  void Handler(TObject*) {}
};

// Stands for the framework's control base: properties are taken directly.
class TOrvControl : public TComponent {
  ORV_CLASS(TOrvControl)
  using TComponent::TComponent;
  std::string Caption;
  int Tag = 0;
  TNotifyEvent OnActivate;
};

class TWebTwin : public TOrvControl {
  ORV_CLASS(TWebTwin)
  using TOrvControl::TOrvControl;
};

ORV_PUBLISHED(TDeskBaseForm, TComponent) {
  c.Prop<&TDeskBaseForm::PlatformCaption>("Caption");
  c.Prop<&TDeskBaseForm::PlatformTag>("Tag");
  c.Prop<&TDeskBaseForm::PlatformPartner>("Partner");
  c.Prop<&TDeskBaseForm::PlatformOnActivate>("OnActivate");
}
ORV_PUBLISHED(TDeskForm, TDeskBaseForm) {
  c.Prop<&TDeskForm::OwnCaption>("Caption");
  c.Prop<&TDeskForm::OwnTag>("Tag");
  c.Prop<&TDeskForm::OwnPartner>("Partner");
  c.Prop<&TDeskForm::OwnOnActivate>("OnActivate");
  c.Method<&TDeskForm::Handler>("Handler");
}
ORV_PUBLISHED(TOrvControl, TComponent) {
  c.Prop<&TOrvControl::Caption>("Caption");
  c.Prop<&TOrvControl::Tag>("Tag");
  c.Prop<&TOrvControl::OnActivate>("OnActivate");
}
ORV_PUBLISHED(TWebTwin, TOrvControl) {}

namespace {

TEST(FormPropRouting, ADesktopFormIsReachedThroughTheInheritedDeclaration) {
  TComponent owner(nullptr);
  auto* form = new TDeskForm(&owner);
  EXPECT_FALSE(IsFrameworkObject(*form));

  SetFormPropValue(*form, "Caption", Value("Report"), nullptr);
  EXPECT_EQ(form->PlatformCaption, "Report");
  EXPECT_EQ(form->OwnCaption, "");
  EXPECT_EQ(GetFormPropValue(*form, "Caption", nullptr).AsText(), "Report");

  SetFormOrdProp(*form, "Tag", 7, nullptr);
  EXPECT_EQ(form->PlatformTag, 7);
  EXPECT_EQ(GetFormOrdProp(*form, "Tag", nullptr), 7);

  auto* partner = new TComponent(&owner);
  SetFormOrdProp(*form, "Partner", static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(partner)), nullptr);
  EXPECT_EQ(form->PlatformPartner, partner);  // an object travels as its reference

  const TMethod handler = MethodAddress(*form, "Handler");
  SetFormMethodProp(*form, "OnActivate", nullptr, handler);
  EXPECT_EQ(GetFormMethodProp(*form, "OnActivate", nullptr), handler);
  EXPECT_FALSE(static_cast<bool>(form->OwnOnActivate));

  EXPECT_THROW(SetFormPropValue(*form, "Nope", Value(1), nullptr), Exception);
}

TEST(FormPropRouting, AWebTwinTakesThePropertyDirectly) {
  TComponent owner(nullptr);
  auto* form = new TDeskForm(&owner);
  auto* twin = new TWebTwin(&owner);
  EXPECT_TRUE(IsFrameworkObject(*twin));
  SetFormPropValue(*form, "Caption", Value("Web"), twin);
  SetFormOrdProp(*form, "Tag", 3, twin);
  EXPECT_EQ(twin->Caption, "Web");
  EXPECT_EQ(twin->Tag, 3);
  EXPECT_EQ(form->PlatformCaption, "");
  EXPECT_EQ(GetFormPropValue(*form, "Caption", twin).AsText(), "Web");
  EXPECT_EQ(GetFormOrdProp(*form, "Tag", twin), 3);
}

}  // namespace
}  // namespace orv::test
