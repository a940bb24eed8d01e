// What the generated wrapper classes share: emitting config options, assignments and calls,
// the owned object fields, and the lock of the process-wide singletons' stored values.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "extbridge/core/ExtObject.h"

namespace orv::wrap {

// Guards the stored property values and pending commands of process-wide singletons, which
// any session's thread may use; per-session wrappers never take it.
class TSharedFieldGuard {
 public:
  explicit TSharedFieldGuard(const TExtObject& obj);
  ~TSharedFieldGuard();
  TSharedFieldGuard(const TSharedFieldGuard&) = delete;
  TSharedFieldGuard& operator=(const TSharedFieldGuard&) = delete;

 private:
  bool FLocked;
};

// A config option "key:value" for the object's open declaration (an assignment on a
// singleton). Refused with a clear error while the declaration holds plain constructor
// arguments, where an inserted option would not be JavaScript.
void EmitConfig(TExtObject& self, std::string_view key, const std::string& value);
// The statement JSName.key=value; (valid at any time).
void EmitAssign(TExtObject& self, std::string_view key, const std::string& value);
// The method call JSName.js(args); emitted as `className` does.
TExtFunction* EmitCall(TExtObject& self, const char* className, std::string_view js,
                       const std::string& args);
// Argument segments (EncodeArgs runs, list names, integer arrays) joined by ",".
std::string JoinSegments(std::initializer_list<std::string> segments);
// An enumeration value as its quoted JavaScript text.
std::string EnumText(const char* const* names, int count, int value);
// A regular-expression value for the encoder (U+0003 + pattern).
std::string RegExpArg(const TRegExp& value);
// Removes the browser listeners of an event before a new handler is bound.
void EmitListenerReset(TExtObject& self, std::string_view evt);

// An object-valued field. The wrapper owns what it holds: its sub-object from ApplyDefaults,
// or an object assigned in its place, which leaves the session registry's freeing duty
// (its name stays known). An object the registry did not own (held by a list or another
// wrapper) is referred to only. Replaced objects the wrapper owned live until it goes.
template <class T>
class TOwnedField {
 public:
  T* Get() const { return FPtr; }
  // The sub-object made by ApplyDefaults.
  void Init(std::unique_ptr<T> sub) {
    Retire();
    FPtr = sub.get();
    FOwned = std::move(sub);
  }
  // An object assigned to the property.
  void Assign(T* value) {
    if (value == FPtr) return;
    std::unique_ptr<TExtObject> taken = value ? value->DeleteFromGarbage(true) : nullptr;
    Retire();
    FPtr = value;
    FOwned = std::move(taken);
  }
  // Frees the owned objects (no JavaScript); the destructor's step.
  void Free() {
    FPtr = nullptr;
    FOwned.reset();
    FRetired.clear();
  }

 private:
  void Retire() {
    if (FOwned) FRetired.push_back(std::move(FOwned));
  }
  T* FPtr = nullptr;                                // what the property reads back
  std::unique_ptr<TExtObject> FOwned;               // set when the wrapper owns FPtr
  std::vector<std::unique_ptr<TExtObject>> FRetired;  // replaced objects it owned
};

}  // namespace orv::wrap
