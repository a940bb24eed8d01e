#include "RttiFixtures.h"

#include "platform/rtti/Published.h"

namespace orv::test {

ORV_PUBLISHED(TTestFont, TPersistent) {
  c.Prop<&TTestFont::Height>("Height");
  c.Prop<&TTestFont::Color>("Color", TPropKind::Color);
  c.SetProp<TTestFontStyle, &TTestFont::Style>("Style");
  c.Prop<&TTestFont::Name>("Name");
}

ORV_PUBLISHED(TTestColumn, TCollectionItem) {
  c.Prop<&TTestColumn::Caption>("Caption");
  c.Prop<&TTestColumn::Width>("Width");
}

ORV_PUBLISHED(TTestControl, TComponent) {
  c.Prop<&TTestControl::Left>("Left");
  c.Prop<&TTestControl::Visible>("Visible").Default = Value(true);
  c.Prop<&TTestControl::Caption>("Caption");
  c.Prop<&TTestControl::Accel>("Accel");
  c.Prop<&TTestControl::Align>("Align");
  c.Prop<&TTestControl::Ratio>("Ratio");
  c.Prop<&TTestControl::Stamp>("Stamp", TPropKind::DateTime);
  c.Prop<&TTestControl::Color>("Color", TPropKind::Color);
  c.Prop<&TTestControl::Data>("Data");
  c.Prop<&TTestControl::Picture>("Picture");
  c.Prop<&TTestControl::Font>("Font");
  c.Prop<&TTestControl::Columns>("Columns");
  c.Prop<&TTestControl::Lines>("Lines");
  c.Prop<&TTestControl::Link, &TTestControl::SetLink>("Link");
  c.Prop<&TTestControl::OnClick>("OnClick");
  c.Prop<&TTestControl::OnKey>("OnKey");
  c.Prop<&TTestControl::Count>("Count");
}

void TTestControl::SetLink(TComponent* link) {
  if (Link) RemoveFreeNotification(Link);
  Link = link;
  if (Link) FreeNotification(Link);
}

void TTestControl::Loaded() {
  TComponent::Loaded();
  ++LoadedCount;
  LinkedWhenLoaded = Link != nullptr;
}

void TTestControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && component == Link) Link = nullptr;
}

ORV_PUBLISHED(TTestForm, TComponent) {
  c.Field<&TTestForm::Panel1>("Panel1");
  c.Method<&TTestForm::Button1Click>("Button1Click");
  c.Method<&TTestForm::Edit1Key>("Edit1Key");
}

void TTestForm::Button1Click(TObject* sender) {
  Calls.push_back("Button1Click:" + static_cast<TComponent*>(sender)->Name());
}

void TTestForm::Edit1Key(TObject* sender, int key, bool& handled) {
  Calls.push_back("Edit1Key:" + std::to_string(key));
  handled = true;
}

void TTestForm::Loaded() {
  TComponent::Loaded();
  ++LoadedCount;
}

ORV_PUBLISHED(TTestChildForm, TTestForm) {}

ORV_PUBLISHED(TTestBase, TComponent) {
  c.Prop<&TTestBase::Caption, &TTestBase::SetCaption>("Caption");
  c.Prop<&TTestBase::Once>("Once");
}

ORV_PUBLISHED(TTestMid, TTestBase) { c.Prop<&TTestBase::Caption, &TTestBase::SetCaption>("Caption"); }

ORV_PUBLISHED(TTestDerived, TTestMid) {
  c.Prop<&TTestDerived::DerivedCaption, &TTestDerived::SetDerivedCaption>("Caption");
}

void RegisterTestClasses() {
  RegisterClasses({&TTestControl::StaticClass(), &TTestForm::StaticClass(), &TTestChildForm::StaticClass(),
                   &TTestBase::StaticClass(), &TTestMid::StaticClass(), &TTestDerived::StaticClass(),
                   &TComponent::StaticClass()});
}

}  // namespace orv::test
