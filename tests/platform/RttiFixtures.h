// Classes for the type-information and form-reader tests: one of every property kind, a
// form with published fields and handlers, and a chain that redeclares a property.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/components/Collection.h"
#include "platform/components/Component.h"
#include "platform/rtti/ClassInfo.h"
#include "platform/text/Strings.h"

namespace orv::test {

ORV_ENUM(TTestAlign, alNone, alTop, alBottom, alClient)
ORV_ENUM(TTestFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)

class TTestFont : public TPersistent {
  ORV_CLASS(TTestFont)
  int Height = 0;
  std::int32_t Color = 0;
  std::uint8_t Style = 0;  // a set of TTestFontStyle
  std::string Name;
};

class TTestColumn : public TCollectionItem {
  ORV_CLASS(TTestColumn)
  using TCollectionItem::TCollectionItem;
  std::string Caption;
  int Width = 0;
};

class TTestControl : public TComponent {
  ORV_CLASS(TTestControl)
  using TComponent::TComponent;

  int Left = 0;
  bool Visible = true;
  std::string Caption;
  char Accel = 0;
  TTestAlign Align = alNone;
  double Ratio = 0;
  double Stamp = 0;  // a date-time
  std::int32_t Color = 0;
  Value Data;
  std::string Picture;  // binary
  TTestFont Font;
  TCollectionOf<TTestColumn> Columns;
  TStrings Lines;
  TComponent* Link = nullptr;  // not owned
  void SetLink(TComponent* link);
  TNotifyEvent OnClick;
  TEventProperty<void(TObject* sender, int key, bool& handled)> OnKey;

  // Only readable: a property without a setter.
  int Count() const { return 42; }

  // What the reader did to us.
  TComponent* ParentComponent = nullptr;
  int LoadedCount = 0;
  bool LinkedWhenLoaded = false;

  void SetParentComponent(TComponent* parent) override { ParentComponent = parent; }
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
};

class TTestForm : public TComponent {
  ORV_CLASS(TTestForm)
  using TComponent::TComponent;

  TTestControl* Panel1 = nullptr;  // published field: the component named Panel1
  std::vector<std::string> Calls;
  int LoadedCount = 0;

  void Button1Click(TObject* sender);
  void Edit1Key(TObject* sender, int key, bool& handled);
  void Loaded() override;
};

// A form class derived from another: its resource adds to the ancestor's.
class TTestChildForm : public TTestForm {
  ORV_CLASS(TTestChildForm)
  using TTestForm::TTestForm;
};

// Caption declared by TTestBase, published again with the same accessors by TTestMid and
// redeclared with its own by TTestDerived; Once is declared only by TTestBase.
class TTestBase : public TComponent {
  ORV_CLASS(TTestBase)
  using TComponent::TComponent;
  std::string BaseCaption;
  const std::string& Caption() const { return BaseCaption; }
  void SetCaption(const std::string& v) { BaseCaption = v; }
  int Once = 0;
};

class TTestMid : public TTestBase {
  ORV_CLASS(TTestMid)
  using TTestBase::TTestBase;
};

class TTestDerived : public TTestMid {
  ORV_CLASS(TTestDerived)
  using TTestMid::TTestMid;
  std::string OwnCaption;
  const std::string& DerivedCaption() const { return OwnCaption; }
  void SetDerivedCaption(const std::string& v) { OwnCaption = v; }
};

// Registers the classes above (idempotent).
void RegisterTestClasses();

}  // namespace orv::test
