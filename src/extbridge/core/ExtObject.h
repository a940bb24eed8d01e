// TExtObject: the server-side proxy of one browser-side JavaScript object. Every property
// change and method call becomes JavaScript appended to the current session's response.
//
// Ownership: a declared proxy is owned by the registry of the session whose request created
// it, until a list or a wrapper property takes it over (TakeOwnership); holders made by
// JSFunction, JSObject, JSArray and RequestDownload are owned by the proxy that made them;
// CreateInternal, CreateSingleton and Init(method) hand ownership to the caller.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extbridge/core/ExtArgs.h"
#include "platform/runtime/Exception.h"

namespace orv {

class TIdExtSession;
class TExtThread;
class TExtObjectList;
class TExtFunction;

// Emission failures of the bridge; the request's error handling shows them in the browser.
ORV_DECLARE_EXCEPTION(EExtError, Exception);

// A published operation of a session (reachable by URL); see TIdExtSession::Published.
using TExtProcedure = void (TIdExtSession::*)();
template <class S>
TExtProcedure Published(void (S::*method)()) {
  return static_cast<TExtProcedure>(method);
}

// The class chain of a proxy class, by name (C++ has no class names at run time).
struct TExtClassInfo {
  const char* Name;
  const TExtClassInfo* Parent;
};

using TExtAjaxParamIntercept =
    std::function<std::string(TExtObject* obj, const std::string& methodName)>;
using TExtAjaxParamListIntercept =
    std::function<bool(const std::string& methodName, int paramNo, TExtArg& param)>;
using TExtHandleEventIntercept =
    std::function<bool(TExtObject* obj, const std::string& evtName)>;
using TExtWriteFunctionIntercept = std::function<std::string(const std::string& result)>;

class TExtObject {
 public:
  static const TExtClassInfo ClassInfo;

  // Create(Owner): nothing is emitted and the proxy is not created. With no owner use
  // Create<T>() instead, which declares the object.
  explicit TExtObject(TExtObject* owner);
  virtual ~TExtObject();
  TExtObject(const TExtObject&) = delete;
  TExtObject& operator=(const TExtObject&) = delete;

  // Declares a new T as its JS class + "({});"; the session's registry owns it.
  template <class T>
  static T* Create() {
    return Declare(std::make_unique<T>(nullptr), "", false);
  }
  // Create<T>() followed by ApplyDefaults: the wrappers' parameterless constructor.
  template <class T>
  static T* CreateWithDefaults() {
    T* obj = Create<T>();
    obj->ApplyDefaults();
    return obj;
  }
  // Declares `obj` with `text` (a constructor call such as "Ext.Panel({});", empty for the
  // class's own "({});" form); the session's registry takes it over.
  template <class T>
  static T* Declare(std::unique_ptr<T> obj, std::string text, bool assignment) {
    T* raw = obj.get();
    if (text.empty()) text = raw->JSClassName() + "({});";
    raw->EmitDeclaration(std::move(obj), text, assignment);
    return raw;
  }
  // The sub-object owner name + "." + attribute: created, not registered, emits nothing.
  template <class T>
  static std::unique_ptr<T> CreateInternal(TExtObject* owner, const std::string& attribute) {
    auto obj = std::make_unique<T>(owner);
    obj->FJSName = owner->FJSName + "." + attribute;
    obj->Created = true;
    return obj;
  }
  // A process-wide global named by `attribute` or its JS class; runs ApplyDefaults.
  template <class T>
  static std::unique_ptr<T> CreateSingleton(const std::string& attribute) {
    auto obj = std::make_unique<T>(nullptr);
    obj->FJSName = attribute.empty() ? obj->JSClassName() : attribute;
    obj->ProcessWide = true;
    obj->ApplyDefaults();
    return obj;
  }
  // A new T declared (with defaults) and appended to `list`, which owns it.
  template <class T>
  static T* AddTo(TExtObjectList* list) {
    auto obj = std::make_unique<T>(nullptr);
    T* raw = obj.get();
    raw->AddToList(std::move(obj), list);
    return raw;
  }
  // The value of a method call made on another proxy, kept in a variable of its own. The
  // registry keeps only the name; the caller owns the proxy.
  template <class T>
  static std::unique_ptr<T> Init(TExtObject* method) {
    auto obj = std::make_unique<T>(nullptr);
    obj->InitFromMethod(method);
    return obj;
  }
  // The same for a literal command text; the registry owns the proxy.
  template <class T>
  static T* Init(const std::string& command) {
    auto obj = std::make_unique<T>(nullptr);
    T* raw = obj.get();
    raw->InitFromCommand(std::move(obj), command);
    return raw;
  }

  // Virtual operations, in the order the wrappers override them.
  virtual std::string WriteFunction(const std::string& expression);
  virtual double QueryDateTime(const std::string& name) const;
  virtual void ApplyDefaults() {}
  virtual void HandleEvent(const std::string& eventName) {}
  virtual TExtObject* DestroyJS();
  virtual std::string JSClassName() const { return "Object"; }
  virtual const TExtClassInfo& ExtClass() const { return ClassInfo; }

  const std::string& JSName() const { return FJSName; }
  TExtObject* Owner() const { return FOwner; }

  // Emission.
  void JSCode(const std::string& js, const std::string& pJSName = "",
              const std::string& pOwner = "");
  // Emits JSName + "." + method + "(" + EncodeArgs(args) + ");" as `className` does.
  TExtObject* CallMethod(const std::string& className, const std::string& method,
                         const TExtArgs& args);
  void NewJSName();
  bool InheritsFromClassName(const std::string& name) const;

  // Pending commands.
  std::string LastCommand() const;
  void SetCommand(const std::string& cmd);
  std::string TakeCommand();
  std::string ExtractCommand();
  const std::string& PendingCommands() const { return FJSCommand; }

  // Placeholders and literal holders (the holders are owned by this object).
  TExtFunction* JSFunction(const std::string& params, const std::string& body);
  TExtFunction* JSFunction(const std::string& body);
  void JSFunction(const std::string& name, const std::string& params, const std::string& body);
  // Runs server code and keeps what it emits as this proxy's pending command.
  TExtObject* JSFunction(const std::function<void()>& method, bool silent = false);
  int JSExpression(const std::string& format, const TExtArgs& args);
  int JSExpression(TExtObject* method);
  std::string JSString(const std::string& format, const TExtArgs& args);
  std::string JSString(TExtObject* method);
  std::string JSMethod(TExtObject* method);
  TExtObjectList* JSArray(const std::string& json, bool squareBracket = true);
  TExtObject* JSObject(const std::string& json, const std::string& objectConstructor = "",
                       bool curlyBracket = true);

  // Argument encoding.
  std::string EncodeArgs(const TExtArgs& args);
  static std::string EncodeList(const TExtObjectList* list);
  static std::string EncodeIntArray(const std::vector<int>& values);

  // Destruction. Free deletes the proxy through whoever owns it; nothing for a proxy that
  // was never created.
  void Free(bool callDestroyJS = false);
  TExtObject* Delete();
  // Takes the proxy out of the session registry's freeing duty (with keepReference the
  // name stays known); the caller receives the registry's ownership, if it had it.
  std::unique_ptr<TExtObject> DeleteFromGarbage(bool keepReference);

  // Readers of the current request's parameters (decoded, markers stripped).
  std::string QueryText(const std::string& name) const;
  int QueryInteger(const std::string& name) const;
  double QueryFloat(const std::string& name) const;
  bool QueryBoolean(const std::string& name) const;
  TExtObject* QueryObject(const std::string& name) const;

  // Ajax requests and events.
  TExtObject* Ajax(const std::string& methodName, const TExtArgs& params, bool isEvent);
  TExtObject* Ajax(TExtProcedure method, const TExtArgs& params = {});
  TExtObject* Ajax(TExtProcedure method, const std::string& params);
  TExtObject* Ajax(TExtProcedure method, TExtObject* params);
  TExtObject* AjaxSelection(TExtObject* selModel, const std::string& fieldName,
                            TExtProcedure method, const std::string& paramName,
                            const TExtArgs& params);
  TExtFunction* RequestDownload(TExtProcedure method, const TExtArgs& params = {});
  std::string MethodURI(const std::string& methodName) const;
  std::string MethodURI(TExtProcedure method) const;
  std::string MethodURI(const std::string& methodName, const TExtArgs& params);
  std::string MethodURI(TExtProcedure method, const TExtArgs& params);
  std::string BuildAjaxParams(const std::string& methodName, const std::string& eventName,
                              const TExtArgs& params);
  void EmitAjaxRequest(const std::string& methodName, const std::string& eventName,
                       const std::string& prefix, const TExtArgs& params,
                       const std::string& extra);

  // Fields the framework sets.
  bool Created = false;
  bool FAsyncCall = false;
  TExtAjaxParamIntercept FAjaxIntercept;
  TExtAjaxParamListIntercept FAjaxParamListIntercept;
  TExtHandleEventIntercept FHandleEventIntercept;
  TExtWriteFunctionIntercept FWriteFunctionIntercept;
  // Shared by every session and thread (made by CreateSingleton): its stored values are
  // read and written under the wrappers' shared-state lock.
  bool ProcessWide = false;
  // Declared with plain constructor arguments ("X(50)"), where a config option inserted at
  // the marker would not be valid JavaScript; the wrappers refuse such options.
  bool PlainArgsDeclaration = false;

 protected:
  // Declaration: registers `self` (which must be this object) with the session's registry,
  // which takes it over, and emits the declaration statement and the name assignment.
  void EmitDeclaration(std::unique_ptr<TExtObject> self, const std::string& text,
                       bool assignment);
  void AddToList(std::unique_ptr<TExtObject> self, TExtObjectList* list);
  void InitFromMethod(TExtObject* method);
  void InitFromCommand(std::unique_ptr<TExtObject> self, const std::string& command);
  // Keeps a holder alive as long as this object.
  template <class T>
  T* Hold(std::unique_ptr<T> holder) {
    T* raw = holder.get();
    FHolders.push_back(std::move(holder));
    return raw;
  }

  std::string FJSName;
  std::string FJSCommand;

 private:
  friend class TIdExtSession;
  friend class TExtObjectList;

  TExtObject* FOwner;
  // The session whose registry lists this proxy (not owned); cleared when it leaves.
  TIdExtSession* FRegisteredIn = nullptr;
  // The list that owns this proxy, if one does (not owned).
  TExtObjectList* FOwningList = nullptr;
  std::vector<std::unique_ptr<TExtObject>> FHolders;
};

// A proxy that stands for a function; the base of every wrapper class.
class TExtFunction : public TExtObject {
 public:
  static const TExtClassInfo ClassInfo;
  using TExtObject::TExtObject;
  const TExtClassInfo& ExtClass() const override { return ClassInfo; }
};

// Member-less proxy types used as argument and property types by the wrappers.
#define ORV_EXT_PLAIN_PROXY(Name)                                            \
  class Name : public TExtObject {                                           \
   public:                                                                   \
    static const TExtClassInfo ClassInfo;                                    \
    using TExtObject::TExtObject;                                            \
    const TExtClassInfo& ExtClass() const override { return ClassInfo; }     \
  }
ORV_EXT_PLAIN_PROXY(THTMLElement);
ORV_EXT_PLAIN_PROXY(TExtDataNode);
ORV_EXT_PLAIN_PROXY(TEvent);
ORV_EXT_PLAIN_PROXY(TConstructor);
ORV_EXT_PLAIN_PROXY(TExtLibRegion);
#undef ORV_EXT_PLAIN_PROXY

// A regular-expression value: a text type of its own, so that overloads taking a pattern and
// overloads taking a text stay apart; encoded as U+0003 + the pattern.
struct TRegExp {
  std::string Pattern;
  TRegExp() = default;
  explicit TRegExp(std::string pattern) : Pattern(std::move(pattern)) {}
  bool operator==(const TRegExp&) const = default;
};
using TArrayOfInteger = std::vector<int>;

// An ajax parameter value: a literal, percent-encoded, or (with a "%" that is not its last
// character) a browser expression spliced into the parameter string.
std::string SpliceAjaxValue(const std::string& value);

// Whether "/*" + jsName + "*/" is still in the current response, so config options of that
// declaration can still be inserted.
bool DeclaredInResponse(const std::string& jsName);

// The thread's capture flag: set while server code runs to be turned into a function.
bool IsCapturing();
void SetCapturing(bool on);

}  // namespace orv
