#include "extbridge/core/ExtObject.h"

#include <cstdio>
#include <string_view>

#include "extbridge/core/ExtObjectList.h"
#include "extbridge/core/ExtThread.h"
#include "extbridge/core/JSEncoding.h"
#include "platform/text/Text.h"

namespace orv {

const TExtClassInfo TExtObject::ClassInfo = {"TExtObject", nullptr};
const TExtClassInfo TExtFunction::ClassInfo = {"TExtFunction", &TExtObject::ClassInfo};
const TExtClassInfo THTMLElement::ClassInfo = {"THTMLElement", &TExtObject::ClassInfo};
const TExtClassInfo TExtDataNode::ClassInfo = {"TExtDataNode", &TExtObject::ClassInfo};
const TExtClassInfo TEvent::ClassInfo = {"TEvent", &TExtObject::ClassInfo};
const TExtClassInfo TConstructor::ClassInfo = {"TConstructor", &TExtObject::ClassInfo};
const TExtClassInfo TExtLibRegion::ClassInfo = {"TExtLibRegion", &TExtObject::ClassInfo};

namespace {

thread_local bool tCapturing = false;

// Restores the capture flag and the saved response when captured server code throws.
class CaptureScope {
 public:
  explicit CaptureScope(TExtThread& thread) : thread_(thread), saved_(thread.Response) {
    SetCapturing(true);
    thread_.Response.clear();
  }
  ~CaptureScope() {
    if (active_) {
      thread_.Response = std::move(saved_);
      SetCapturing(false);
    }
  }
  // The captured text; the saved response is back in place afterwards.
  std::string Finish() {
    std::string captured = std::move(thread_.Response);
    thread_.Response = std::move(saved_);
    active_ = false;
    return captured;
  }

 private:
  TExtThread& thread_;
  std::string saved_;
  bool active_ = true;
};

std::string Decimal(std::int64_t v) { return std::to_string(v); }

std::string CurrencyText(std::int64_t scaled) {
  bool negative = scaled < 0;
  std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(scaled) : scaled;
  std::string s = std::to_string(a / 10000);
  std::uint64_t frac = a % 10000;
  if (frac != 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04llu", static_cast<unsigned long long>(frac));
    std::string f = buf;
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return negative ? "-" + s : s;
}

std::string VariantText(const TExtVariant& v) {
  if (std::holds_alternative<std::monostate>(v)) return "";
  if (auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto* i = std::get_if<std::int64_t>(&v)) return Decimal(*i);
  if (auto* d = std::get_if<double>(&v)) return FloatToJS(*d);
  return std::get<std::string>(v);
}

// Applies a format with "%s", "%d" and "%%" to the tagged values, as text.
std::string ApplyFormat(const std::string& format, const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    char conversion = format[++i];
    if (conversion == '%') {
      out += '%';
    } else if (next < values.size()) {
      out += values[next++];
    } else {
      throw EExtError("Format '" + format + "' invalid or incompatible with argument");
    }
  }
  return out;
}

bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

const std::string kGetter = std::string(1, kNameBracket) + ".get";

}  // namespace

bool IsCapturing() { return tCapturing; }
void SetCapturing(bool on) { tCapturing = on; }

bool DeclaredInResponse(const std::string& jsName) {
  auto* session = GetCurrentSession();
  return session && Contains(session->Response, "/*" + jsName + "*/");
}

TExtObject::TExtObject(TExtObject* owner) : FOwner(owner) {}

TExtObject::~TExtObject() {
  if (FRegisteredIn) FRegisteredIn->DeleteFromGarbage(this, false).release();
}

// ---- declaration --------------------------------------------------------------------

void TExtObject::NewJSName() {
  FJSName = "O" + std::string(1, kNameBracket) + CurrentThread().TakeSequence() +
            std::string(1, kNameBracket);
}

void TExtObject::EmitDeclaration(std::unique_ptr<TExtObject> self, const std::string& text,
                                 bool assignment) {
  TExtThread& thread = CurrentThread();
  NewJSName();
  thread.AddToGarbage(FJSName, this, std::move(self));
  std::string marked = text;
  std::string marker = "/*" + FJSName + "*/";
  // The marker goes inside the config object, or before the closing ")" of the arguments.
  std::size_t back = Contains(marked, "});") ? 3 : 2;
  marked.insert(marked.size() >= back ? marked.size() - back : 0, marker);
  Created = true;
  std::string separator = (assignment || (!text.empty() && text.front() == '(')) ? "= " : "=new ";
  JSCode(std::string(1, kDeclStart) + "/*var*/ " + FJSName + separator + marked);
  JSCode(FJSName + ".nm=\"" + FJSName + "\";");
}

void TExtObject::AddToList(std::unique_ptr<TExtObject> self, TExtObjectList* list) {
  if (FJSName.empty()) {
    EmitDeclaration(std::move(self), JSClassName() + "({});", false);
    ApplyDefaults();
    list->Add(this);
  } else {
    list->Add(std::move(self));
  }
}

void TExtObject::InitFromMethod(TExtObject* method) {
  TExtThread& thread = CurrentThread();
  NewJSName();
  thread.AddToGarbage(FJSName, nullptr);
  Created = true;
  JSCode(std::string(1, kDeclStart) + "/*var*/ " + FJSName + "=" + method->ExtractCommand() +
         ";");
}

void TExtObject::InitFromCommand(std::unique_ptr<TExtObject> self, const std::string& command) {
  TExtThread& thread = CurrentThread();
  NewJSName();
  thread.AddToGarbage(FJSName, this, std::move(self));
  Created = true;
  JSCode(std::string(1, kDeclStart) + "/*var*/ " + FJSName + "=" + command + ";");
}

bool TExtObject::InheritsFromClassName(const std::string& name) const {
  if (name.empty() || name.front() != 'T') return false;
  for (const TExtClassInfo* c = &ExtClass(); c; c = c->Parent) {
    if (std::string_view(c->Name) == "TExtFunction") return false;
    if (name == c->Name) return true;
  }
  return false;
}

// ---- emission -----------------------------------------------------------------------

void TExtObject::JSCode(const std::string& js, const std::string& pJSName,
                        const std::string& pOwner) {
  if (js.empty()) return;
  std::size_t var = js.find("/*var*/ ");
  bool isCommand = !Contains(js, ".nm=\"") && js.back() == ';' && var != 0 && var != 1;
  if (isCommand) {
    std::string last = LastCommand();
    if (!last.empty() && !pJSName.empty() && !InheritsFromClassName(pJSName)) {
      // A method of another class on the value this proxy's last command returned: the call
      // chains onto that command.
      std::string spliced = last;
      TExtThread& thread = CurrentThread();
      std::size_t dot = js.find('.');
      std::size_t at = thread.Response.rfind(last);
      if (at != std::string::npos && dot != std::string::npos) {
        std::string tail = js.substr(dot);
        thread.Response.replace(at + last.size() - 1, 1, tail);
        spliced = last.substr(0, last.size() - 1) + tail;
      }
      SetCommand("");
      SetCommand(spliced);
      return;
    }
    std::size_t g = FJSCommand.find(kGetter);
    if (!(g != std::string::npos && g >= 3 && g <= 8)) FJSCommand.clear();
    SetCommand(js);
  } else {
    SetCommand("");
  }
  const std::string& target = (!pJSName.empty() && pJSName.front() != 'T') ? pJSName : FJSName;
  CurrentThread().JSCode(js, pJSName, target, pOwner);
}

TExtObject* TExtObject::CallMethod(const std::string& className, const std::string& method,
                                   const TExtArgs& args) {
  JSCode(FJSName + "." + method + "(" + EncodeArgs(args) + ");", className);
  return this;
}

// ---- pending commands -----------------------------------------------------------------

std::string TExtObject::LastCommand() const {
  std::size_t sep = FJSCommand.rfind(kCommandSep);
  return sep == std::string::npos ? FJSCommand : FJSCommand.substr(sep + 1);
}

void TExtObject::SetCommand(const std::string& cmd) {
  if (!cmd.empty()) {
    if (Contains(cmd, std::string(1, kNameBracket) + ".")) {
      if (!FJSCommand.empty()) FJSCommand += kCommandSep;
      FJSCommand += cmd;
    } else {
      FJSCommand = cmd;
    }
    return;
  }
  std::size_t sep = FJSCommand.rfind(kCommandSep);
  std::size_t getter = FJSCommand.find(kGetter);
  if (!FJSCommand.empty() && sep != std::string::npos && getter != std::string::npos &&
      sep >= getter)
    FJSCommand.erase(sep);
  else
    FJSCommand.clear();
}

std::string TExtObject::TakeCommand() {
  std::size_t sep = FJSCommand.find(kCommandSep);
  std::string first;
  if (sep == std::string::npos) {
    first = std::move(FJSCommand);
    FJSCommand.clear();
  } else {
    first = FJSCommand.substr(0, sep);
    FJSCommand.erase(0, sep + 1);
  }
  return first;
}

std::string TExtObject::ExtractCommand() {
  std::string cmd = TakeCommand();
  if (cmd.empty()) return cmd;
  CurrentThread().RemoveLastFromResponse(cmd);
  cmd.pop_back();
  return cmd;
}

// ---- holders and placeholders ---------------------------------------------------------

TExtFunction* TExtObject::JSFunction(const std::string& params, const std::string& body) {
  auto fn = std::make_unique<TExtFunction>(this);
  fn->FJSName = "function(" + params + "){" + body + "}";
  return Hold(std::move(fn));
}

TExtFunction* TExtObject::JSFunction(const std::string& body) { return JSFunction("", body); }

void TExtObject::JSFunction(const std::string& name, const std::string& params,
                            const std::string& body) {
  JSCode("function " + name + "(" + params + "){" + body + "};");
}

TExtObject* TExtObject::JSFunction(const std::function<void()>& method, bool silent) {
  TExtThread& thread = CurrentThread();
  CaptureScope capture(thread);
  method();
  std::string captured = capture.Finish();
  SetCommand("");
  SetCommand(silent ? "try{" + captured + "}catch(e){};" : captured);
  SetCapturing(false);
  // Emitted so that a later use as a function argument cuts it back out of the response.
  thread.JSCode(LastCommand());
  return this;
}

namespace {

std::vector<std::string> FormatValues(TExtObject& self, const TExtArgs& args) {
  std::vector<std::string> values;
  for (std::size_t j = 0; j < args.size(); ++j) {
    const TExtArg& a = args[j];
    switch (a.kind) {
      case TExtArg::Kind::Object:
        values.push_back(a.obj ? a.obj->ExtractCommand() : "");
        if (j + 1 < args.size() && args[j + 1].kind == TExtArg::Kind::Bool) ++j;
        break;
      case TExtArg::Kind::Int:
      case TExtArg::Kind::Int64: values.push_back(Decimal(a.i)); break;
      case TExtArg::Kind::Bool: values.push_back(a.b ? "True" : "False"); break;
      case TExtArg::Kind::Float: values.push_back(FloatToJS(a.f)); break;
      case TExtArg::Kind::Currency: values.push_back(CurrencyText(a.i)); break;
      case TExtArg::Kind::Variant: values.push_back(VariantText(a.v)); break;
      case TExtArg::Kind::Char:
      case TExtArg::Kind::Text: values.push_back(a.s); break;
      case TExtArg::Kind::Pointer: values.push_back(""); break;
    }
  }
  return values;
}

}  // namespace

int TExtObject::JSExpression(const std::string& format, const TExtArgs& args) {
  TExtThread& thread = CurrentThread();
  std::string seq = thread.TakeSequence();
  long long v = -std::stoll("7" + seq + "7", nullptr, 16);
  thread.JSReturns.emplace_back(Decimal(v), ApplyFormat(format, FormatValues(*this, args)));
  return static_cast<int>(v);
}

int TExtObject::JSExpression(TExtObject* method) { return JSExpression("%s", {method, false}); }

std::string TExtObject::JSString(const std::string& format, const TExtArgs& args) {
  TExtThread& thread = CurrentThread();
  std::string p = "-$7" + thread.TakeSequence() + "7";
  thread.JSReturns.emplace_back(p, ApplyFormat("\"" + format + "\"", FormatValues(*this, args)));
  return p;
}

std::string TExtObject::JSString(TExtObject* method) { return JSString("%s", {method, false}); }

std::string TExtObject::JSMethod(TExtObject* method) { return method->ExtractCommand(); }

TExtObjectList* TExtObject::JSArray(const std::string& json, bool squareBracket) {
  auto list = std::make_unique<TExtObjectList>(this, "");
  list->FJSName = squareBracket ? "[" + json + "]" : json;
  return Hold(std::move(list));
}

TExtObject* TExtObject::JSObject(const std::string& json, const std::string& objectConstructor,
                                 bool curlyBracket) {
  auto obj = std::make_unique<TExtObject>(this);
  obj->FJSName = curlyBracket ? "{" + json + "}" : json;
  if (!objectConstructor.empty())
    obj->FJSName = "new " + objectConstructor + "(" + obj->FJSName + ")";
  return Hold(std::move(obj));
}

// ---- argument encoding ----------------------------------------------------------------

std::string TExtObject::EncodeArgs(const TExtArgs& args) {
  std::string result;
  const std::size_t count = args.size();
  TExtThread* thread = nullptr;
  for (std::size_t j = 0; j < count; ++j) {
    const TExtArg& a = args[j];
    switch (a.kind) {
      case TExtArg::Kind::Int:
      case TExtArg::Kind::Int64: result += Decimal(a.i); break;
      case TExtArg::Kind::Bool: result += a.b ? "true" : "false"; break;
      case TExtArg::Kind::Char: result += a.s; break;
      case TExtArg::Kind::Float: result += FloatToJS(a.f); break;
      case TExtArg::Kind::Currency: result += CurrencyText(a.i); break;
      case TExtArg::Kind::Text: result += ToJSLiteral(a.s); break;
      case TExtArg::Kind::Variant:
        if (auto* s = std::get_if<std::string>(&a.v))
          result += ToJSLiteral(*s);
        else if (std::holds_alternative<std::monostate>(a.v))
          result += "null";
        else if (auto* b = std::get_if<bool>(&a.v))
          result += *b ? "true" : "false";
        else
          result += VariantText(a.v);
        break;
      case TExtArg::Kind::Object: {
        bool asFunction = j + 1 < count && args[j + 1].kind == TExtArg::Kind::Bool && args[j + 1].b;
        if (!a.obj) {
          if (!result.empty()) {  // a nil object after others is left out, comma and all
            ++j;
            continue;
          }
          result += "{}";
        } else {
          std::string cmd = a.obj->TakeCommand();
          if (!thread) thread = &CurrentThread();
          if (!cmd.empty() && asFunction) {
            result += WriteFunction(cmd);
            thread->RemoveLastFromResponse(cmd);
          } else if (!cmd.empty() && IsCapturing() && cmd.rfind(a.obj->JSName(), 0) == 0) {
            result += cmd.substr(0, cmd.size() - 1);
            thread->RemoveLastFromResponse(cmd);
          } else {
            result += a.obj->JSName();
          }
        }
        ++j;  // past the as-function flag
        break;
      }
      case TExtArg::Kind::Pointer: break;
    }
    if (j + 1 < count) result += ',';
  }
  if (!result.empty() && result.back() == ',') result.pop_back();
  return result;
}

std::string TExtObject::EncodeList(const TExtObjectList* list) {
  return list ? list->JSName() : "";
}

std::string TExtObject::EncodeIntArray(const std::vector<int>& values) {
  std::string s = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(values[i]);
  }
  return s + "]";
}

std::string TExtObject::WriteFunction(const std::string& expression) {
  std::string e = expression;
  int highest = -1;
  for (std::size_t i = 0; i + 1 < e.size(); ++i) {
    if (e[i] == '%' && e[i + 1] >= '0' && e[i + 1] <= '9') {
      e[i] = 'P';
      highest = std::max(highest, e[i + 1] - '0');
    }
  }
  std::string params;
  for (int n = 0; n <= highest; ++n) {
    if (n) params += ',';
    params += "P" + std::to_string(n);
  }
  if (e.empty()) {
    e = "return ";
  } else {
    // Only the last statement's value is returned.
    std::size_t last = std::string_view(e).substr(0, e.size() - 1).rfind(';');
    if (last == std::string::npos)
      e = "return " + e;
    else
      e.insert(last + 1, "return ");
  }
  std::string result = "function(" + params + "){" + e + "}";
  if (FWriteFunctionIntercept) return FWriteFunctionIntercept(result);
  return result;
}

// ---- destruction ----------------------------------------------------------------------

void TExtObject::Free(bool callDestroyJS) {
  if (!Created) return;
  if (callDestroyJS) DestroyJS();
  Created = false;
  // Free by the owner: the registry or a list hands its ownership over and the proxy goes;
  // a proxy owned elsewhere (a wrapper field, a caller) is only marked as gone here.
  std::unique_ptr<TExtObject> owned;
  if (FRegisteredIn) owned = FRegisteredIn->TakeOwnership(this);
  if (!owned && FOwningList) owned = FOwningList->Release(this);
  owned.reset();
}

TExtObject* TExtObject::Delete() {
  JSCode("delete " + FJSName + ";");
  return this;
}

TExtObject* TExtObject::DestroyJS() { return Delete(); }

std::unique_ptr<TExtObject> TExtObject::DeleteFromGarbage(bool keepReference) {
  if (!FRegisteredIn) return nullptr;
  return FRegisteredIn->DeleteFromGarbage(this, keepReference);
}

// ---- request readers ------------------------------------------------------------------

std::string TExtObject::QueryText(const std::string& name) const {
  auto* session = GetCurrentSession();
  return session ? session->GetQuery(name) : "";
}

int TExtObject::QueryInteger(const std::string& name) const {
  std::string v = QueryText(name);
  if (v.empty()) return 0;
  std::size_t i = (v[0] == '-' || v[0] == '+') ? 1 : 0;
  if (i == v.size()) return 0;
  long long n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return 0;
    n = n * 10 + (v[i] - '0');
    if (n > 2147483648LL) return 0;
  }
  if (v[0] == '-') n = -n;
  if (n > 2147483647LL || n < -2147483648LL) return 0;
  return static_cast<int>(n);
}

double TExtObject::QueryFloat(const std::string& name) const {
  std::string v = Trim(QueryText(name));
  if (v.empty()) return 0;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  return (end && *end == '\0') ? d : 0;
}

bool TExtObject::QueryBoolean(const std::string& name) const { return QueryText(name) == "true"; }

double TExtObject::QueryDateTime(const std::string& name) const { return QueryFloat(name); }

TExtObject* TExtObject::QueryObject(const std::string& name) const {
  auto* session = GetCurrentSession();
  return session ? session->FindObject(QueryText(name)) : nullptr;
}

}  // namespace orv
