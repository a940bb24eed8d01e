// A server for the wrapper browser test: its start page declares, through the generated
// wrappers, the classes the framework and the controls use (viewport, window, tab panel,
// form panel and fields, tool bars, menu, grid with columns, store and paging tool bar).
// A button click and a menu item click come back to server-side handlers.
// Prints "LISTENING <port>" once it accepts connections; ends on SIGTERM or SIGINT.
#include <memory>
#include <string>

#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/ExtObjectList.h"
#include "extbridge/core/ExtThread.h"
#include "extbridge/wrappers/Ext.h"
#include "extbridge/wrappers/ExtData.h"
#include "extbridge/wrappers/ExtForm.h"
#include "extbridge/wrappers/ExtGrid.h"
#include "extbridge/wrappers/ExtMenu.h"
#include "extbridge/TestServerMain.h"
#include "extbridge/wrappers/WrapperRegistry.h"

namespace orv::test {
namespace {

template <class T>
T* New() {
  return TExtObject::CreateWithDefaults<T>();
}
template <class T>
T* Add(TExtObjectList* list) {
  return TExtObject::AddTo<T>(list);
}

class TWrapperTestSession : public TExtThread {
 public:
  using TExtThread::TExtThread;
  void SetPaths() override {
    TExtThread::SetPaths();
    ExtPath = "/ext-6.2.0";
  }
  void Home() override;

 private:
  // Owned by the session's registry or by their containers.
  TExtFormTextField* FName = nullptr;
  TExtFormLabel* FStatus = nullptr;
};

void TWrapperTestSession::Home() {
  // Stores first: the grid, combo and paging tool bar refer to them by name.
  auto* store = New<TExtDataArrayStore>();
  TExtDataField* f1 = Add<TExtDataField>(store->Fields());
  f1->SetName("name");
  TExtDataField* f2 = Add<TExtDataField>(store->Fields());
  f2->SetName("size");
  store->SetData(store->JSArray("[\"alpha\",1],[\"beta\",2],[\"gamma\",3]"));
  auto* choices = New<TExtDataArrayStore>();
  Add<TExtDataField>(choices->Fields())->SetName("name");
  choices->SetData(choices->JSArray("[\"one\"],[\"two\"]"));

  auto* menu = New<TExtMenuMenu>();
  menu->SetId("menu");
  TExtMenuItem* open = Add<TExtMenuItem>(menu->Items());
  open->WriteText("Open");
  open->SetId("menuOpen");
  open->SetOnClick([this](TExtMenuBaseItem*, TExtEventObjectSingleton*) { FStatus->WriteText("menu clicked"); });
  Add<TExtMenuSeparator>(menu->Items());
  Add<TExtMenuItem>(menu->Items())->WriteText("Close");

  auto* tbar = New<TExtToolbar>();
  tbar->SetId("toolbar");
  TExtButton* menuButton = Add<TExtButton>(tbar->Items());
  menuButton->WriteText("Menu");
  menuButton->SetId("menuButton");
  menuButton->SetMenu(menu);
  Add<TExtToolbarSeparator>(tbar->Items());
  Add<TExtToolbarSpacer>(tbar->Items());
  TExtToolbarTextItem* text = Add<TExtToolbarTextItem>(tbar->Items());
  text->WriteText("Status");
  text->SetId("textItem");

  auto* paging = New<TExtPagingToolbar>();
  paging->SetId("paging");
  paging->SetStore(store);
  paging->SetPageSize(20);
  paging->SetDisplayInfo(true);

  auto* viewport = New<TExtViewport>();
  viewport->SetLayoutString("fit");
  auto* page = Add<TExtPanel>(viewport->Items());
  page->SetId("page");
  page->WriteTitle("Wrappers");
  page->SetTbar(tbar);

  auto* window = New<TExtWindow>();
  window->SetId("window");
  window->WriteTitle("Wrapper test");
  window->WriteWidth(640);
  window->WriteHeight(420);
  window->SetLayout(lyFit);
  window->SetClosable(true);
  window->SetCloseAction("hide");
  window->SetResizable(true);

  auto* tabs = Add<TExtTabPanel>(window->Items());
  tabs->SetId("tabs");
  tabs->SetDeferredRender(false);
  tabs->SetActiveTabNumber(0);

  auto* form = Add<TExtFormFormPanel>(tabs->Items());
  form->SetId("form");
  form->WriteTitle("Form");
  form->SetBodyStyle("padding:8px");
  FName = Add<TExtFormTextField>(form->Items());
  FName->SetId("name");
  FName->SetFieldLabel("Name");
  FName->SetName("name");
  auto* number = Add<TExtFormNumberField>(form->Items());
  number->SetId("number");
  number->SetFieldLabel("Number");
  number->WriteValue("42");
  auto* date = Add<TExtFormDateField>(form->Items());
  date->SetId("date");
  date->SetFieldLabel("Date");
  date->SetFormat("d.m.Y");
  auto* time = Add<TExtFormTimeField>(form->Items());
  time->SetId("time");
  time->SetFieldLabel("Time");
  time->SetFormat("H:i");
  auto* combo = Add<TExtFormComboBox>(form->Items());
  combo->SetId("combo");
  combo->SetFieldLabel("Choice");
  combo->SetStore(choices);
  combo->SetDisplayField("name");
  combo->SetValueField("name");
  combo->SetMode("local");
  combo->SetTriggerAction("all");
  auto* memo = Add<TExtFormTextArea>(form->Items());
  memo->SetId("memo");
  memo->SetFieldLabel("Notes");
  FStatus = Add<TExtFormLabel>(form->Items());
  FStatus->SetId("status");
  FStatus->WriteText("ready");
  TExtButton* button = Add<TExtButton>(form->Items());
  button->SetId("go");
  button->WriteText("Go");
  button->SetOnClick([this](TExtButton*, TExtEventObjectSingleton*) { FName->WriteValue("clicked"); });

  auto* grid = Add<TExtGridGridPanel>(tabs->Items());
  grid->SetId("grid");
  grid->WriteTitle("Grid");
  grid->SetStore(store);
  grid->SetBbar(paging);
  grid->SetColumnLines(true);
  grid->SetStripeRows(true);
  TExtGridColumn* c1 = Add<TExtGridColumn>(grid->Columns());
  c1->SetHeader("Name");
  c1->SetDataIndex("name");
  c1->SetWidth(200);
  TExtGridColumn* c2 = Add<TExtGridColumn>(grid->Columns());
  c2->SetHeader("Size");
  c2->SetDataIndex("size");
  c2->SetAlign(alRight);

  window->Show();
}

}  // namespace
}  // namespace orv::test

int main(int argc, char** argv) {
  orv::TExtSingletons singletons;
  return orv::test::RunTestServer(
      argc, argv,
      [](orv::TIdExtSessionList* owner, const std::string& id, const std::string& ip) {
        return std::make_unique<orv::test::TWrapperTestSession>(owner, id, ip);
      },
      [&] { singletons.Start(orv::ExtWrapperSingletonUnits()); });
}
