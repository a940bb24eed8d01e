// TCollection: an ordered list of items of one class that a property owns, read from a
// form resource as "< item ... end >".
#pragma once

#include <memory>
#include <vector>

#include "platform/components/Component.h"

namespace orv {

class TCollection;

class TCollectionItem : public TPersistent {
  ORV_CLASS(TCollectionItem)
  explicit TCollectionItem(TCollection& collection) : FCollection(&collection) {}
  TCollection* Collection() const { return FCollection; }
  int Index() const;

 private:
  TCollection* FCollection;  // not owning: the collection owns its items
};

class TCollection : public TPersistent {
  ORV_CLASS(TCollection)
  using ItemFactory = std::unique_ptr<TCollectionItem> (*)(TCollection& collection);
  explicit TCollection(ItemFactory factory) : FFactory(factory) {}

  TCollectionItem& Add();
  void Clear() { FItems.clear(); }
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  TCollectionItem& Items(int index) const { return *FItems.at(static_cast<std::size_t>(index)); }
  // Copies the items of another collection of the same item class, property by property.
  void Assign(const TPersistent& source) override;

 private:
  ItemFactory FFactory;
  std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// A collection of `Item`s, which are constructed from their collection.
template <class Item>
class TCollectionOf : public TCollection {
 public:
  TCollectionOf() : TCollection([](TCollection& c) -> std::unique_ptr<TCollectionItem> { return std::make_unique<Item>(c); }) {}
  Item& Add() { return static_cast<Item&>(TCollection::Add()); }
  Item& Items(int index) const { return static_cast<Item&>(TCollection::Items(index)); }
};

}  // namespace orv
