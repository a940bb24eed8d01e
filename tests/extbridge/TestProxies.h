// Small proxies in the shape of the generated wrappers, so the bridge can be exercised
// before the wrapper table exists: a panel, a window and a button with a click event.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "extbridge/core/ExtObject.h"
#include "extbridge/core/ExtObjectList.h"

namespace orv::test {

class TTestPanel : public TExtFunction {
 public:
  static const TExtClassInfo ClassInfo;
  using TExtFunction::TExtFunction;
  const TExtClassInfo& ExtClass() const override { return ClassInfo; }
  std::string JSClassName() const override { return "Ext.Panel"; }

  // A property with two roads: a config option while declared, else the setter call.
  void SetTitle(const std::string& title);
  TExtObject* Show() { return CallMethod("TTestPanel", "show", {}); }
  // The "items" list, a sub-object the panel owns.
  TExtObjectList* Items() {
    if (!FItems) FItems = std::make_unique<TExtObjectList>(this, "items");
    return FItems.get();
  }

 private:
  std::unique_ptr<TExtObjectList> FItems;
};

class TTestWindow : public TTestPanel {
 public:
  static const TExtClassInfo ClassInfo;
  using TTestPanel::TTestPanel;
  const TExtClassInfo& ExtClass() const override { return ClassInfo; }
  std::string JSClassName() const override { return "Ext.Window"; }
};

class TTestButton : public TExtFunction {
 public:
  static const TExtClassInfo ClassInfo;
  using OnClickHandler = std::function<void(TTestButton* This, const std::string& value)>;
  using TExtFunction::TExtFunction;
  const TExtClassInfo& ExtClass() const override { return ClassInfo; }
  std::string JSClassName() const override { return "Ext.Button"; }

  void SetText(const std::string& text);
  // Subscribes the browser's click to an ajax event that also sends `value`.
  void SetOnClick(OnClickHandler handler, const std::string& value = "");
  void HandleEvent(const std::string& eventName) override;

 private:
  OnClickHandler FOnClick;
};

// A class of its own, for calls that chain onto another proxy's last command.
class TTestElement : public TExtFunction {
 public:
  static const TExtClassInfo ClassInfo;
  using TExtFunction::TExtFunction;
  const TExtClassInfo& ExtClass() const override { return ClassInfo; }
  TExtObject* SetStyle(const std::string& style) {
    return CallMethod("TTestElement", "setStyle", {style});
  }
};

}  // namespace orv::test
