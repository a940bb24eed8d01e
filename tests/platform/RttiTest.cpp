// Type information: property access by name for every kind, redeclared properties and
// their inherited declarations, set buffers, events bound by name, the class registry,
// and the component notifications that references rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "RttiFixtures.h"
#include "platform/rtti/Errors.h"
#include "platform/rtti/TypInfo.h"

namespace orv::test {
namespace {

template <class E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "<no exception>";
}

TEST(RttiProps, EveryKindRoundTripsByName) {
  TTestControl c(nullptr);
  TTestControl other(nullptr);
  struct Case {
    const char* Name;
    Value In;
    Value Out;  // what reading gives back
  };
  const Case cases[] = {
      {"Left", Value(-12), Value(-12)},
      {"Visible", Value(false), Value(false)},
      {"Caption", Value("abc"), Value("abc")},
      {"Accel", Value("K"), Value("K")},
      {"Align", Value("alBottom"), Value(2)},  // enumerations read back as their ordinal
      {"Align", Value(3), Value(3)},
      {"Ratio", Value(1.5), Value(1.5)},
      {"Stamp", Value(45000.25), Value(45000.25)},
      {"Color", Value(-16777201), Value(-16777201)},
      {"Data", Value("anything"), Value("anything")},
      {"Lines", Value("one\r\ntwo"), Value("one\r\ntwo\r\n")},
      {"Link", Value(static_cast<TObject*>(&other)), Value(static_cast<TObject*>(&other))},
      {"Name", Value("Renamed"), Value("Renamed")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    SetPropValue(c, k.Name, k.In);
    EXPECT_EQ(GetPropValue(c, k.Name), k.Out);
  }
  EXPECT_EQ(c.Align, alClient);
  EXPECT_EQ(c.Lines, (TStrings{"one", "two"}));
  EXPECT_EQ(GetObjectProp(c, "Font"), &c.Font);
  EXPECT_EQ(GetPropValue(c, "count"), Value(42));  // names ignore case
}

TEST(RttiValue, ConvertsAsAVariantDoes) {
  EXPECT_EQ(Value(" 12 ").AsInt(), 12);
  EXPECT_EQ(Value(2.5).AsInt(), 3);  // rounds
  EXPECT_EQ(Value(true).AsInt(), -1);
  EXPECT_EQ(Value().AsInt(), 0);
  EXPECT_EQ(Value("1.25").AsFloat(), 1.25);
  EXPECT_TRUE(Value("true").AsBool());
  EXPECT_FALSE(Value("0").AsBool());
  EXPECT_EQ(Value(0.1).AsText(), "0.1");
  EXPECT_EQ(Value(false).AsText(), "False");
  EXPECT_EQ(Value().AsText(), "");
  EXPECT_THROW(Value("twelve").AsInt(), EVariantError);
  EXPECT_THROW(Value("yes").AsBool(), EVariantError);
  EXPECT_THROW(Value(1).AsObject(), EVariantError);
  EXPECT_THROW(Value(1).AsMethod(), EVariantError);
}

TEST(RttiProps, ErrorsNameThePropertyOrValue) {
  TTestControl c(nullptr);
  TTestForm form(nullptr);
  struct Case {
    std::function<void()> Run;
    const char* Expected;
  };
  const Case cases[] = {
      {[&] { GetPropValue(c, "Bogus"); }, "Property Bogus does not exist"},
      {[&] { SetPropValue(c, "Bogus", Value(1)); }, "Property Bogus does not exist"},
      {[&] { SetPropValue(c, "Count", Value(1)); }, "Property Count is read-only"},
      {[&] { SetPropValue(c, "Align", Value("alNowhere")); }, "alNowhere"},
      {[&] { SetPropValue(c, "Align", Value(4)); }, "'4'"},
      {[&] { SetPropValue(c, "Left", Value(std::int64_t{1} << 40)); }, "out of range"},
      {[&] { SetPropValue(c, "Accel", Value("two")); }, "'two'"},
      {[&] { SetPropValue(c, "Link", Value(static_cast<TObject*>(&c.Font))); }, "TTestFont"},
      {[&] { SetMethodProp(c, "OnKey", MethodAddress(form, "Button1Click")); }, "Incompatible types"},
  };
  for (const Case& k : cases) {
    const std::string message = MessageOf<Exception>(k.Run);
    EXPECT_NE(message.find(k.Expected), std::string::npos) << message;
  }
}

TEST(RttiProps, EventsBindToPublishedMethodsByName) {
  TTestForm form(nullptr);
  auto* edit = new TTestControl(&form);
  edit->SetName("Edit1");

  SetMethodProp(*edit, "OnClick", MethodAddress(form, "button1click"));
  SetMethodProp(*edit, "OnKey", MethodAddress(form, "Edit1Key"));
  bool handled = false;
  edit->OnClick(edit);
  edit->OnKey(edit, 13, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(form.Calls, (std::vector<std::string>{"Button1Click:Edit1", "Edit1Key:13"}));

  const TMethod bound = GetMethodProp(*edit, "OnClick");
  EXPECT_EQ(bound.Data, &form);
  EXPECT_EQ(bound, MethodAddress(form, "Button1Click"));
  EXPECT_FALSE(MethodAddress(form, "NoSuchMethod"));

  // An event set in code reads back as no method, and unhooking clears it.
  edit->OnClick = [](TObject*) {};
  EXPECT_FALSE(GetMethodProp(*edit, "OnClick"));
  HookTwinEvent(edit, "OnKey", true, TMethod{});
  EXPECT_FALSE(static_cast<bool>(edit->OnKey));
}

TEST(RttiProps, EventParamCountComesFromTheEventType) {
  const ClassInfo& cls = TTestControl::StaticClass();
  EXPECT_EQ(EventParamCount(cls, "OnClick"), 1);
  EXPECT_EQ(EventParamCount(cls, "onkey"), 3);
  EXPECT_EQ(EventParamCount(cls, "OnNothing"), 0);
  EXPECT_EQ(EventParamCount(cls, "Caption"), 0);
}

TEST(RttiInherited, RedeclaredPropertyReachesTheAncestorDeclaration) {
  TTestDerived derived(nullptr);
  // The instance's own lookup finds the redeclaration.
  SetPropValue(derived, "Caption", Value("own"));
  EXPECT_EQ(derived.OwnCaption, "own");
  EXPECT_EQ(derived.BaseCaption, "");

  // The nearest ancestor declaration with other accessors: TTestMid's (same accessors as TTestBase's).
  const PropInfo* read = FindInheritedReadProp(derived, "caption");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Declaring, &TTestMid::StaticClass());
  EXPECT_EQ(FindInheritedWriteProp(derived, "Caption"), read);
  SetInheritedPropValue(derived, "Caption", Value("inherited"));
  EXPECT_EQ(derived.BaseCaption, "inherited");
  EXPECT_EQ(derived.OwnCaption, "own");
  EXPECT_EQ(GetInheritedPropValue(derived, "Caption"), Value("inherited"));
  EXPECT_EQ(derived.Name(), "");  // the instance is not changed by the lookup
}

TEST(RttiInherited, LookupClimbsPastDeclarationsWithTheSameAccessors) {
  TTestMid mid(nullptr);
  TTestDerived derived(nullptr);
  // TTestMid publishes Caption again with TTestBase's accessors: the walk goes on to TTestBase.
  EXPECT_EQ(FindInheritedReadProp(mid, "Caption")->Declaring, &TTestBase::StaticClass());
  // Declared once, by an ancestor: that declaration.
  EXPECT_EQ(FindInheritedReadProp(derived, "Once")->Declaring, &TTestBase::StaticClass());
  EXPECT_EQ(FindInheritedReadProp(derived, "Missing"), nullptr);
  EXPECT_EQ(MessageOf<Exception>([&] { GetInheritedPropValue(derived, "Missing"); }),
            "GetInheritedPropValue: Property [Missing] not found.");
  EXPECT_EQ(MessageOf<Exception>([&] { SetInheritedPropValue(derived, "Missing", Value(1)); }),
            "SetInheritedPropValue: Property [Missing] not found.");
}

TEST(RttiPublished, GuardedAccessOnlyWhenPublished) {
  TTestBase base(nullptr);
  Value v("stale");
  GetPublishedPropValue(base, "Left", true, v);  // TTestBase has no Left: empty, no failure
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_THROW(GetPublishedPropValue(base, "Left", false, v), EPropertyError);

  SetPublishedPropValue(nullptr, "Caption", Value("x"), false);
  SetPublishedPropValue(&base, "Left", Value(5), true);
  SetPublishedPropValue(&base, "Caption", Value("set"), true);
  EXPECT_EQ(base.BaseCaption, "set");
  GetPublishedPropValue(base, "Caption", true, v);
  EXPECT_EQ(v, Value("set"));
  HookTwinEvent(&base, "OnClick", true, TMethod{});  // not published: nothing happens
  EXPECT_THROW(HookTwinEvent(&base, "OnClick", false, TMethod{}), EPropertyError);
}

TEST(RttiSets, SetPropertyThroughBuffersOfUpToFourBytes) {
  TTestControl c(nullptr);
  TTestFont& font = c.Font;
  font.Style = 0x0F;
  unsigned char buffer[8];

  // Size 5 fails before anything is written.
  std::memset(buffer, 0xAB, sizeof buffer);
  EXPECT_EQ(MessageOf<Exception>([&] { SetSetProperty(font, "Style", 5, buffer); }),
            "SetSetProperty: Unexpected buffer size!");
  EXPECT_EQ(font.Style, 0x0F);
  EXPECT_EQ(MessageOf<Exception>([&] { GetSetProperty(font, "Style", 5, buffer); }),
            "GetSetProperty: Unexpected buffer size!");
  EXPECT_EQ(buffer[0], 0xAB);

  // Size 1 takes only the low byte; the set's higher bytes are zero.
  const unsigned char low[4] = {0x05, 0xFF, 0xFF, 0xFF};
  SetSetProperty(font, "Style", 1, low);
  EXPECT_EQ(font.Style, 0x05);
  SetSetProperty(c, "Color", 1, low);  // any 32-bit property works the same way
  EXPECT_EQ(c.Color, 0x05);

  const unsigned char four[4] = {0x11, 0x22, 0x33, 0x44};
  SetSetProperty(c, "Color", 4, four);
  EXPECT_EQ(c.Color, 0x44332211);
  std::memset(buffer, 0, sizeof buffer);
  GetSetProperty(c, "Color", 2, buffer);
  EXPECT_EQ(buffer[0], 0x11);
  EXPECT_EQ(buffer[1], 0x22);
  EXPECT_EQ(buffer[2], 0x00);  // beyond the size: untouched

  EXPECT_EQ(SetToString(*GetPropInfo(font, "Style")->Enum, 0x05), "[fsBold,fsUnderline]");
  EXPECT_EQ(StringToSet(*GetPropInfo(font, "Style")->Enum, "[fsItalic, fsStrikeOut]"), 0x0Au);
  EXPECT_THROW(StringToSet(*GetPropInfo(font, "Style")->Enum, "[fsWobbly]"), EPropertyConvertError);
}

TEST(RttiRegistry, ClassesByNameCreateOwnedComponents) {
  RegisterTestClasses();
  EXPECT_EQ(FindClass("ttestcontrol"), &TTestControl::StaticClass());
  EXPECT_EQ(FindClass("TNoSuchClass"), nullptr);
  EXPECT_EQ(MessageOf<EClassNotFound>([] { GetClass("TNoSuchClass"); }), "Class TNoSuchClass not found");

  TTestForm form(nullptr);
  TComponent* made = GetClass("TTestControl").Create(&form);
  EXPECT_EQ(made->ClassName(), "TTestControl");
  EXPECT_EQ(made->Owner(), &form);
  EXPECT_TRUE(made->InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(TTestBase::StaticClass().InheritsFrom(TTestMid::StaticClass()));

  // All published properties, a redeclaration in its ancestor's place.
  std::vector<std::string> names;
  for (const PropInfo* p : TTestDerived::StaticClass().AllProps()) names.push_back(p->Name + "@" + p->Declaring->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Name@TComponent", "Tag@TComponent", "Caption@TTestDerived", "Once@TTestBase"}));
}

TEST(RttiComponents, ReferencesAndFieldsFollowTheirTargets) {
  auto form = std::make_unique<TTestForm>(nullptr);
  auto elsewhere = std::make_unique<TComponent>(nullptr);
  auto* target = new TTestControl(elsewhere.get());

  auto* panel = new TTestControl(form.get());
  EXPECT_EQ(form->Panel1, nullptr);
  panel->SetName("Panel1");  // the published field follows the name
  EXPECT_EQ(form->Panel1, panel);

  auto* sibling = new TTestControl(form.get());
  panel->SetLink(target);  // another owner: free notification
  sibling->Link = panel;   // same owner: the owner passes the news on
  delete target;
  EXPECT_EQ(panel->Link, nullptr);
  delete panel;
  EXPECT_EQ(sibling->Link, nullptr);
  EXPECT_EQ(form->Panel1, nullptr);

  // A name that the field's class cannot hold is refused before anything changes.
  auto* plain = new TComponent(form.get());
  EXPECT_THROW(plain->SetName("Panel1"), EComponentError);
  EXPECT_EQ(plain->Name(), "");
  EXPECT_EQ(form->Panel1, nullptr);
}

}  // namespace
}  // namespace orv::test
