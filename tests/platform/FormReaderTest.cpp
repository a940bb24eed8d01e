// The form-resource reader: the text form parsed and applied to a live object tree, with
// references fixed up at the end (also into another module of the creating session),
// events bound to the root's methods, Loaded once each, and errors that name what failed.
#include <gtest/gtest.h>

#include <array>

#include "RttiFixtures.h"
#include "platform/rtti/Errors.h"
#include "platform/rtti/FormReader.h"
#include "platform/rtti/FormText.h"
#include "platform/rtti/Resources.h"
#include "platform/rtti/TypInfo.h"

namespace orv::test {
namespace {

// The session whose modules FindGlobalComponent sees on this thread, as the framework
// scopes it to the request's session.
thread_local TComponent* t_session = nullptr;

TComponent* FindInSession(std::string_view name) { return t_session ? t_session->FindComponent(name) : nullptr; }

// A session holding a data module "DataModule1" with a component "Source".
struct Session {
  Session() {
    auto* module = new TComponent(&Root);
    module->SetName("DataModule1");
    Source = new TComponent(module);
    Source->SetName("Source");
  }
  TComponent Root{nullptr};
  TComponent* Source;
};

class FormReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterTestClasses();
    RegisterFindGlobalComponentProc(&FindInSession);
  }
  static void TearDownTestSuite() { UnregisterFindGlobalComponentProc(&FindInSession); }
  void TearDown() override { t_session = nullptr; }
};

constexpr const char* kSample = R"(object Form1: TTestForm
  Tag = 7
  object Panel1: TTestControl
    Left = -12
    Caption = 'It''s a ' +
      'joined'#13#10'text'#9731
    Accel = 'K'
    Align = alClient
    Ratio = 1.5
    Stamp = 45000.25
    Color = clBtnFace
    Data = 'variant text'
    Font.Height = -11
    Font.Style = [fsBold, fsItalic]
    Font.Color = $00FF00
    Picture = {
      0A1B2C
      3D4E5F}
    Lines.Strings = (
      'first'
      'second')
    Columns = <
      item
        Caption = 'Id'
        Width = 40
      end
      item
        Caption = 'Name'
      end>
    Link = Edit1
    OnClick = Button1Click
    object Edit1: TTestControl
      Visible = False
      Link = DataModule1.Source
      OnKey = Edit1Key
      OnClick = Button1Click
    end
  end
end
)";

TEST_F(FormReaderTest, SampleResourceLoadsIntoTheExpectedTree) {
  Session session;
  t_session = &session.Root;
  TTestForm form(nullptr);
  ReadComponentText(form, kSample);

  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.Tag, 7);
  ASSERT_EQ(form.ComponentCount(), 2);  // every object is owned by the root, in reading order
  TTestControl* panel = form.Panel1;
  ASSERT_NE(panel, nullptr);
  auto* edit = dynamic_cast<TTestControl*>(form.FindComponent("Edit1"));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(form.Components(0), panel);
  EXPECT_EQ(edit->Owner(), &form);
  EXPECT_EQ(panel->ParentComponent, &form);  // the enclosing object is the parent
  EXPECT_EQ(edit->ParentComponent, panel);

  EXPECT_EQ(panel->Left, -12);
  EXPECT_EQ(panel->Caption, "It's a joined\r\ntext\xE2\x98\x83");
  EXPECT_EQ(panel->Accel, 'K');
  EXPECT_EQ(panel->Align, alClient);
  EXPECT_EQ(panel->Ratio, 1.5);
  EXPECT_EQ(panel->Stamp, 45000.25);
  EXPECT_EQ(panel->Color, static_cast<std::int32_t>(0xFF00000F));
  EXPECT_EQ(panel->Data, Value("variant text"));
  EXPECT_EQ(panel->Font.Height, -11);
  EXPECT_EQ(panel->Font.Style, 0x03);
  EXPECT_EQ(panel->Font.Color, 0x00FF00);
  EXPECT_EQ(panel->Picture, std::string("\x0A\x1B\x2C\x3D\x4E\x5F"));
  EXPECT_EQ(panel->Lines, (TStrings{"first", "second"}));
  ASSERT_EQ(panel->Columns.Count(), 2);
  EXPECT_EQ(panel->Columns.Items(0).Caption, "Id");
  EXPECT_EQ(panel->Columns.Items(0).Width, 40);
  EXPECT_EQ(panel->Columns.Items(1).Caption, "Name");
  EXPECT_FALSE(edit->Visible);

  // References: one read before its target existed, one into the session's data module.
  EXPECT_EQ(panel->Link, edit);
  EXPECT_EQ(edit->Link, session.Source);

  // Loaded once on each object, after every reference was fixed up; loading is over.
  EXPECT_EQ(form.LoadedCount, 1);
  EXPECT_EQ(panel->LoadedCount, 1);
  EXPECT_EQ(edit->LoadedCount, 1);
  EXPECT_TRUE(panel->LinkedWhenLoaded);
  EXPECT_TRUE(edit->LinkedWhenLoaded);
  for (TComponent* c : {static_cast<TComponent*>(&form), static_cast<TComponent*>(panel), static_cast<TComponent*>(edit)})
    EXPECT_EQ(c->ComponentState() & (csLoading | csReading), 0u) << c->Name();

  // Events call the root's methods.
  bool handled = false;
  panel->OnClick(panel);
  edit->OnClick(edit);
  edit->OnKey(edit, 27, handled);
  EXPECT_EQ(form.Calls, (std::vector<std::string>{"Button1Click:Panel1", "Button1Click:Edit1", "Edit1Key:27"}));
}

TEST_F(FormReaderTest, CrossModuleNamesResolveWithinTheCreatingSession) {
  Session a, b;
  TTestForm formA(nullptr), formB(nullptr);
  t_session = &a.Root;
  ReadComponentText(formA, kSample);
  t_session = &b.Root;
  ReadComponentText(formB, kSample);
  EXPECT_EQ(dynamic_cast<TTestControl*>(formA.FindComponent("Edit1"))->Link, a.Source);
  EXPECT_EQ(dynamic_cast<TTestControl*>(formB.FindComponent("Edit1"))->Link, b.Source);

  // Without a session the module is unknown, and the error says which name.
  t_session = nullptr;
  TTestForm orphan(nullptr);
  try {
    ReadComponentText(orphan, kSample);
    FAIL() << "expected EReadError";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("DataModule1.Source"), std::string::npos) << e.what();
  }
}

TEST_F(FormReaderTest, RootNameIsMadeUniqueInTheSessionScope) {
  Session session;
  t_session = &session.Root;
  auto* existing = new TTestForm(&session.Root);
  existing->SetName("Form1");
  TTestForm form(nullptr);
  ReadComponentText(form, "object Form1: TTestForm\nend\n");
  EXPECT_EQ(form.Name(), "Form1_1");
}

TEST_F(FormReaderTest, ErrorsNameTheUnknownClassPropertyOrBadValue) {
  struct Case {
    const char* Body;  // inside "object Form1: TTestForm" ... "end"
    const char* Expected;
  };
  const Case cases[] = {
      {"object X: TNoSuchClass\nend", "Class TNoSuchClass not found"},
      {"object P: TTestControl\n Bogus = 1\nend", "Error reading Form1.P.Bogus (line 3): Property Bogus does not exist"},
      {"object P: TTestControl\n Font.Bogus = 1\nend", "Property Bogus does not exist"},
      {"object P: TTestControl\n Left.X = 1\nend", "Property Left has no sub-properties"},
      {"object P: TTestControl\n Align = alNowhere\nend", "alNowhere"},
      {"object P: TTestControl\n Left = 'x'\nend", "Invalid property value 'x'"},
      {"object P: TTestControl\n Visible = Maybe\nend", "Invalid property value Maybe"},
      {"object P: TTestControl\n Font.Style = [fsBold, fsWobbly]\nend", "fsWobbly"},
      {"object P: TTestControl\n Color = clNoSuchColour\nend", "clNoSuchColour"},
      {"object P: TTestControl\n Count = 1\nend", "Property Count is read-only"},
      {"object P: TTestControl\n OnClick = NoSuchHandler\nend", "Method NoSuchHandler not found in TTestForm"},
      {"object P: TTestControl\n OnKey = Button1Click\nend", "Incompatible types"},
      {"object P: TTestControl\n Link = Missing\nend", "Error reading Form1.P.Link: component Missing not found"},
      {"object P: TTestControl\n Columns = <\n item\n Nope = 1\n end>\nend", "Form1.P.Columns[0].Nope"},
      {"inherited P: TTestControl\nend", "the inherited component P does not exist"},
      {"object P: TTestControl\nend\nobject P: TTestControl\nend", "A component named P already exists"},
  };
  for (const Case& k : cases) {
    TTestForm form(nullptr);
    std::string message = "<no exception>";
    try {
      ReadComponentText(form, std::string("object Form1: TTestForm\n") + k.Body + "\nend\n");
    } catch (const Exception& e) {
      message = e.what();
      // Whatever was read stays owned by the root; nothing is left half loading.
      for (int i = 0; i < form.ComponentCount(); ++i) EXPECT_FALSE(form.Components(i)->IsLoading());
      EXPECT_FALSE(form.IsLoading());
    }
    EXPECT_NE(message.find(k.Expected), std::string::npos) << k.Body << "\n -> " << message;
  }

  TTestControl notAForm(nullptr);
  EXPECT_THROW(ReadComponentText(notAForm, "object Form1: TTestForm\nend"), EReadError);
}

TEST_F(FormReaderTest, MalformedTextIsAParserErrorWithItsLine) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  const Case cases[] = {
      {"object A: TTestForm\n  Caption = 'open\nend", "Line 2: Unterminated string"},
      {"object A: TTestForm\n  Left = 1\n", "'end' expected"},
      {"object A: TTestForm\n  Data = {0A1}\nend", "Odd number of hexadecimal digits"},
      {"object A: TTestForm\n  Cols = <\n  thing\n  end>\nend", "Line 3: 'item' expected"},
      {"object A: TTestForm\nend\nobject B: TTestForm\nend", "Text after the root object's end"},
      {"thing A: TTestForm\nend", "'object' expected but 'thing' found"},
      {"object A: TTestForm\n  Caption = 'a' +\n  Left = 1\nend", "String expected after '+'"},
      {"object A: TTestForm\n  Left = 12abc\nend", "Invalid number"},
      {"object A: TTestForm\n  Left ! 1\nend", "'=' expected"},
  };
  for (const Case& k : cases) {
    std::string message = "<no exception>";
    try {
      ParseFormText(k.Text);
    } catch (const EParserError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(k.Expected), std::string::npos) << k.Text << "\n -> " << message;
  }
}

TEST_F(FormReaderTest, ParsesTheValueShapes) {
  const FormObject root = ParseFormText(
      "\xEF\xBB\xBFinherited Form1: TTestForm [2]\n"
      "  Big = $7FFFFFFF\n  Neg = -$10\n  F = -2.5E2\n  Empty = []\n  List = (1 'a' b)\n  None = <>\n"
      "  S = #$41#66'C'#55357#56832\n"
      "  object TTestControl\n  end\n"
      "end");
  EXPECT_EQ(root.Type, FormObject::Kind::Inherited);
  EXPECT_EQ(root.Index, 2);
  ASSERT_EQ(root.Props.size(), 7u);
  EXPECT_EQ(root.Props[0].Value.Int, 0x7FFFFFFF);
  EXPECT_EQ(root.Props[1].Value.Int, -16);
  EXPECT_EQ(root.Props[2].Value.Float, -250.0);
  EXPECT_TRUE(root.Props[3].Value.Elements.empty());
  ASSERT_EQ(root.Props[4].Value.Items.size(), 3u);
  EXPECT_EQ(root.Props[4].Value.Items[2].Text, "b");
  EXPECT_TRUE(root.Props[5].Value.CollectionItems.empty());
  EXPECT_EQ(root.Props[6].Value.Text, "ABC\xF0\x9F\x98\x80");  // a surrogate pair becomes one character
  ASSERT_EQ(root.Children.size(), 1u);
  EXPECT_EQ(root.Children[0].Name, "");
  EXPECT_EQ(root.Children[0].ClassName, "TTestControl");
}

// The ancestor's resource first, then the class's own, whose "inherited" object refines
// what the ancestor created.
constexpr std::array<TFormResource, 2> kChainResources = {{
    {"TTESTFORM", "object Form1: TTestForm\n  object Panel1: TTestControl\n    Left = 1\n    Caption = 'base'\n  end\nend\n"},
    {"TTESTCHILDFORM",
     "inherited Form1: TTestChildForm\n  inherited Panel1: TTestControl\n    Left = 2\n  end\n"
     "  object Extra: TTestControl\n  end\nend\n"},
}};

TEST_F(FormReaderTest, ClassChainLoadsAncestorResourcesFirst) {
  RegisterResources(kChainResources);
  EXPECT_EQ(FindResource("ttestchildform"), kChainResources[1].Text);

  TTestChildForm form(nullptr);
  EXPECT_TRUE(InitInheritedComponent(form, TComponent::StaticClass()));
  ASSERT_NE(form.Panel1, nullptr);
  EXPECT_EQ(form.Panel1->Left, 2);
  EXPECT_EQ(form.Panel1->Caption, "base");
  EXPECT_NE(form.FindComponent("Extra"), nullptr);
  EXPECT_EQ(form.ComponentCount(), 2);

  // Stopping at the ancestor reads only the class's own resource, whose inherited object is missing.
  TTestChildForm alone(nullptr);
  EXPECT_THROW(InitInheritedComponent(alone, TTestForm::StaticClass()), EReadError);
  TTestBase none(nullptr);
  EXPECT_FALSE(InitInheritedComponent(none, TComponent::StaticClass()));
}

}  // namespace
}  // namespace orv::test
