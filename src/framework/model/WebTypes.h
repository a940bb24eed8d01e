// Small value classes the main module and the forms share: the keys a page navigates
// with, the keys it reports to the server, and a picture given by URL. Each travels to
// the client script as a compact JSON object.
#pragma once

#include <cstdint>
#include <string>

#include "platform/components/Collection.h"
#include "platform/components/Component.h"
#include "platform/rtti/ClassInfo.h"

namespace orv {

ORV_ENUM(TOrvShiftStateItem, ussShift, ussAlt, ussCtrl)

class TOrvKey : public TPersistent {
  ORV_CLASS(TOrvKey)
  TOrvKey() = default;
  void Assign(const TPersistent& source) override;
  // {k:<code>,h:true,s:<shift bits>}: the code only when not 0, h only when set.
  std::string ToJSON() const;

  std::uint16_t Key = 0;          // virtual-key code
  std::uint8_t ShiftState = 0;    // bits of TOrvShiftStateItem: shift 1, alt 2, ctrl 4
  bool HandleBrowser = false;
};

class TOrvNavigateKeys : public TPersistent {
  ORV_CLASS(TOrvNavigateKeys)
  TOrvNavigateKeys() = default;
  // Copies Prior and Next only.
  void Assign(const TPersistent& source) override;
  // "{}" unless Enabled.
  std::string ToJSON() const;

  TOrvKey KeyCancel, KeySubmit, Prior, Next;
  bool HandleTabs = true;
  bool Enabled = false;
  bool Cycle = true;
};

class TOrvMonitoredKeyItem : public TCollectionItem {
  ORV_CLASS(TOrvMonitoredKeyItem)
  using TCollectionItem::TCollectionItem;
  std::string ToJSON() const;

  char CharStart = '\0';
  char CharEnd = '\0';
  std::uint16_t KeyStart = 0;
  std::uint16_t KeyEnd = 0;
  bool HandleBrowser = true;
};

using TOrvMonitoredKeysCollection = TCollectionOf<TOrvMonitoredKeyItem>;

class TOrvMonitoredKeys : public TPersistent {
  ORV_CLASS(TOrvMonitoredKeys)
  TOrvMonitoredKeys() = default;
  void Assign(const TPersistent& source) override;
  std::string ToJSON() const;

  bool Enabled = false;
  bool KeyEnableAll = false;
  bool KeyHandleAll = true;
  TOrvMonitoredKeysCollection Keys;
};

// A picture property given by URL. Pictures given as data come with the picture cache.
class TOrvPicture : public TPersistent {
  ORV_CLASS(TOrvPicture)
  TOrvPicture() = default;
  void Assign(const TPersistent& source) override;
  std::string GetUrl() const { return Url; }

  std::string Url;
};

}  // namespace orv
