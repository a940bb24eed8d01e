#include "framework/model/WebTypes.h"

#include "extbridge/core/JSEncoding.h"
#include "framework/server/TextUtils.h"
#include "platform/rtti/Published.h"

namespace orv {

ORV_PUBLISHED(TOrvKey, TPersistent) {
  c.Prop<&TOrvKey::Key>("Key");
  c.SetProp<TOrvShiftStateItem, &TOrvKey::ShiftState>("ShiftState");
  c.Prop<&TOrvKey::HandleBrowser>("HandleBrowser");
}

ORV_PUBLISHED(TOrvNavigateKeys, TPersistent) {
  using N = TOrvNavigateKeys;
  c.Prop<&N::Cycle>("Cycle");
  c.Prop<&N::Enabled>("Enabled");
  c.Prop<&N::HandleTabs>("HandleTabs");
  c.Prop<&N::Prior>("Prior");
  c.Prop<&N::Next>("Next");
  c.Prop<&N::KeySubmit>("KeySubmit");
  c.Prop<&N::KeyCancel>("KeyCancel");
}

ORV_PUBLISHED(TOrvMonitoredKeyItem, TCollectionItem) {
  using I = TOrvMonitoredKeyItem;
  c.Prop<&I::CharStart>("CharStart");
  c.Prop<&I::CharEnd>("CharEnd");
  c.Prop<&I::KeyStart>("KeyStart");
  c.Prop<&I::KeyEnd>("KeyEnd");
  c.Prop<&I::HandleBrowser>("HandleBrowser");
}

ORV_PUBLISHED(TOrvMonitoredKeys, TPersistent) {
  c.Prop<&TOrvMonitoredKeys::Enabled>("Enabled");
  c.Prop<&TOrvMonitoredKeys::KeyEnableAll>("KeyEnableAll");
  c.Prop<&TOrvMonitoredKeys::KeyHandleAll>("KeyHandleAll");
  c.Prop<&TOrvMonitoredKeys::Keys>("Keys");
}

ORV_PUBLISHED(TOrvPicture, TPersistent) { c.Prop<&TOrvPicture::Url>("Url"); }

void TOrvKey::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TOrvKey*>(&source);
  if (!other) return TPersistent::Assign(source);
  Key = other->Key;
  ShiftState = other->ShiftState;
  HandleBrowser = other->HandleBrowser;
}

std::string TOrvKey::ToJSON() const {
  std::string out = "{";
  if (Key != 0) out += "k:" + std::to_string(Key) + ",";
  if (HandleBrowser) out += "h:true,";
  return out + "s:" + std::to_string(ShiftState) + "}";
}

void TOrvNavigateKeys::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TOrvNavigateKeys*>(&source);
  if (!other) return TPersistent::Assign(source);
  Prior.Assign(other->Prior);
  Next.Assign(other->Next);
}

std::string TOrvNavigateKeys::ToJSON() const {
  if (!Enabled) return "{}";
  std::string out = "{e:true,";
  if (HandleTabs) out += "t:true,";
  if (Cycle) out += "c:true,";
  return out + "gn:" + Next.ToJSON() + ",gp:" + Prior.ToJSON() + ",gs:" + KeySubmit.ToJSON() +
         ",gc:" + KeyCancel.ToJSON() + "}";
}

std::string TOrvMonitoredKeyItem::ToJSON() const {
  std::string out;
  if (KeyStart != 0) out += "ks:" + std::to_string(KeyStart) + ",";
  if (KeyEnd != 0) out += "ke:" + std::to_string(KeyEnd) + ",";
  if (CharStart != '\0') out += "cs:" + ToJSLiteral(std::string(1, CharStart)) + ",";
  if (CharEnd != '\0') out += "ce:" + ToJSLiteral(std::string(1, CharEnd)) + ",";
  if (!HandleBrowser) out += "h:false,";
  return "{" + ExcludeTrailingChar(out, ',') + "}";
}

void TOrvMonitoredKeys::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TOrvMonitoredKeys*>(&source);
  if (!other) return TPersistent::Assign(source);
  Enabled = other->Enabled;
  KeyEnableAll = other->KeyEnableAll;
  KeyHandleAll = other->KeyHandleAll;
  Keys.Assign(other->Keys);
}

std::string TOrvMonitoredKeys::ToJSON() const {
  std::string out = "{";
  if (Enabled) out += "e:true,";
  if (KeyEnableAll) out += "ea:true,";
  if (!KeyHandleAll) out += "ha:false,";
  std::string items;
  for (int i = 0; i < Keys.Count(); ++i) items += Keys.Items(i).ToJSON() + ",";
  return out + "a:[" + ExcludeTrailingChar(items, ',') + "]}";
}

void TOrvPicture::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TOrvPicture*>(&source);
  if (!other) return TPersistent::Assign(source);
  Url = other->Url;
}

}  // namespace orv
