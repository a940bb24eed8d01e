// The process-wide singleton proxies (Ext.MessageBox, Ext.Ajax, ...): created by an explicit
// start in the order of their units and of their declaration, destroyed by an explicit stop
// in the reverse order; never by static initialisation. Start and stop run on one thread,
// before the first session and after the last.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "extbridge/core/ExtObject.h"

namespace orv {

// The units that declare singletons, in initialisation order.
inline constexpr std::string_view kExtSingletonUnitOrder[] = {"ExtUtil", "Ext",     "ExtDd",
                                                             "ExtMenu", "ExtData", "ExtForm"};

class TExtSingletonUnit {
 public:
  explicit TExtSingletonUnit(std::string name) : Name(std::move(name)) {}

  // Adds a singleton of class T held in `global` (a process-wide pointer that does not own
  // it), named by T's JS class.
  template <class T>
  TExtSingletonUnit& Add(T*& global) {
    T** slot = &global;
    Entries.push_back({[slot]() -> std::unique_ptr<TExtObject> {
                         auto obj = TExtObject::CreateSingleton<T>("");
                         *slot = obj.get();
                         return obj;
                       },
                       [slot]() { *slot = nullptr; }});
    return *this;
  }

  struct Entry {
    std::function<std::unique_ptr<TExtObject>()> Create;
    std::function<void()> Clear;  // resets the global before its object goes
  };
  std::string Name;
  std::vector<Entry> Entries;
};

class TExtSingletons {
 public:
  TExtSingletons() = default;
  ~TExtSingletons() { Stop(); }
  TExtSingletons(const TExtSingletons&) = delete;
  TExtSingletons& operator=(const TExtSingletons&) = delete;

  // Creates every singleton, units in kExtSingletonUnitOrder (others after, as given),
  // entries in their order. A failure stops what was started and propagates.
  void Start(std::vector<TExtSingletonUnit> units);
  // Destroys them in the reverse order of creation; nothing is emitted.
  void Stop();
  bool Started() const { return !FLive.empty(); }
  std::size_t Count() const { return FLive.size(); }
  // The live singletons in creation order (not owned by the caller).
  std::vector<const TExtObject*> Objects() const {
    std::vector<const TExtObject*> out;
    for (const Live& l : FLive) out.push_back(l.Object.get());
    return out;
  }

 private:
  struct Live {
    std::unique_ptr<TExtObject> Object;
    std::function<void()> Clear;
  };
  std::vector<Live> FLive;  // in creation order
};

}  // namespace orv
