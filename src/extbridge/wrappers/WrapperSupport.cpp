#include "extbridge/wrappers/WrapperSupport.h"

#include <mutex>

#include "extbridge/core/BridgeTexts.h"
#include "extbridge/core/JSEncoding.h"

namespace orv::wrap {
namespace {

// Guards the stored values and the pending commands of every process-wide singleton (one
// lock: they are few and their members are short). Recursive: a setter holds it while it
// emits through the same object. Taken inside a session's request, never around one.
std::recursive_mutex& SharedFieldMutex() {
  static std::recursive_mutex m;
  return m;
}

}  // namespace

TSharedFieldGuard::TSharedFieldGuard(const TExtObject& obj) : FLocked(obj.ProcessWide) {
  if (FLocked) SharedFieldMutex().lock();
}

TSharedFieldGuard::~TSharedFieldGuard() {
  if (FLocked) SharedFieldMutex().unlock();
}

void EmitConfig(TExtObject& self, std::string_view key, const std::string& value) {
  // A singleton is never declared: its properties are assignments, whatever class declares them.
  if (self.ProcessWide) return EmitAssign(self, key, value);
  TSharedFieldGuard guard(self);
  std::string option = std::string(key) + ":" + value;
  if (self.PlainArgsDeclaration && DeclaredInResponse(self.JSName()))
    throw EExtError(std::string(texts::kConfigOptionPrefix) + self.JSName() + "->" + option +
                    "<br/>cannot be given to " + self.JSClassName() +
                    ", whose constructor takes plain values.");
  self.JSCode(option);
}

void EmitAssign(TExtObject& self, std::string_view key, const std::string& value) {
  TSharedFieldGuard guard(self);
  self.JSCode(self.JSName() + "." + std::string(key) + "=" + value + ";");
}

TExtFunction* EmitCall(TExtObject& self, const char* className, std::string_view js,
                       const std::string& args) {
  TSharedFieldGuard guard(self);
  self.JSCode(self.JSName() + "." + std::string(js) + "(" + args + ");", className);
  return static_cast<TExtFunction*>(&self);
}

std::string JoinSegments(std::initializer_list<std::string> segments) {
  std::string out;
  for (const std::string& s : segments) {
    if (s.empty()) continue;
    if (!out.empty()) out += ",";
    out += s;
  }
  return out;
}

std::string EnumText(const char* const* names, int count, int value) {
  if (value < 0 || value >= count) return "\"\"";
  return "\"" + EnumValueToJS(names[value]) + "\"";
}

std::string RegExpArg(const TRegExp& value) { return std::string(1, kDeclStart) + value.Pattern; }

void EmitListenerReset(TExtObject& self, std::string_view evt) {
  TSharedFieldGuard guard(self);
  self.JSCode(self.JSName() + ".events [\"" + std::string(evt) + "\"].listeners=[];");
}

}  // namespace orv::wrap
