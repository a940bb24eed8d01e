#include "platform/components/Collection.h"

#include "platform/rtti/Published.h"
#include "platform/rtti/TypInfo.h"

namespace orv {

ORV_PUBLISHED(TCollectionItem, TPersistent) {}
ORV_PUBLISHED(TCollection, TPersistent) {}

int TCollectionItem::Index() const {
  for (int i = 0; i < FCollection->Count(); ++i)
    if (&FCollection->Items(i) == this) return i;
  return -1;
}

TCollectionItem& TCollection::Add() {
  FItems.push_back(FFactory(*this));
  return *FItems.back();
}

void TCollection::Delete(int index) { FItems.erase(FItems.begin() + index); }

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (!other || other->FFactory != FFactory) return TPersistent::Assign(source);
  if (other == this) return;
  Clear();
  for (int i = 0; i < other->Count(); ++i) CopyProperties(other->Items(i), Add());
}

}  // namespace orv
