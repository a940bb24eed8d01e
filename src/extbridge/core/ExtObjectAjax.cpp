// The ajax side of TExtObject: event requests, calls of published session operations,
// downloads and selections. Values travel percent-encoded (see web/UrlCoding.h): literal
// values are encoded here, browser expressions by the browser.
#include "extbridge/core/BridgeTexts.h"
#include "extbridge/core/ExtObject.h"
#include "extbridge/core/ExtThread.h"
#include "extbridge/core/JSEncoding.h"
#include "platform/web/UrlCoding.h"

namespace orv {
namespace {

// A browser expression spliced into a parameter string, encoded by the browser.
std::string SpliceExpression(const std::string& expression) {
  return "\"+" + std::string(kClientEncodeFunction) + "(" + expression + ")+\"";
}

std::string ArgText(const TExtArg& a) {
  switch (a.kind) {
    case TExtArg::Kind::Int:
    case TExtArg::Kind::Int64: return std::to_string(a.i);
    case TExtArg::Kind::Bool: return a.b ? "true" : "false";
    case TExtArg::Kind::Float: return FloatToJS(a.f);
    default: return {};
  }
}

}  // namespace

// A text value: a "%" that is not the last character makes it a browser expression;
// anything else is a literal, percent-encoded.
std::string SpliceAjaxValue(const std::string& value) {
  std::size_t pct = value.find('%');
  if (pct == std::string::npos || pct + 1 >= value.size()) return PercentEncode(value);
  if (value[pct + 1] >= '0' && value[pct + 1] <= '9') return SpliceExpression(value);
  return SpliceExpression(value.substr(pct + 1));
}

std::string TExtObject::BuildAjaxParams(const std::string& methodName,
                                        const std::string& eventName, const TExtArgs& params) {
  std::string result;
  for (std::size_t i = 0; i < params.size(); ++i) {
    TExtArg element = params[i];
    if (FAjaxParamListIntercept &&
        !FAjaxParamListIntercept(eventName, static_cast<int>(i), element))
      continue;
    if (i % 2 == 0) {
      if (!element.IsName()) {
        JSCode(ErrorBoxScript(EscapeJS(std::string(texts::kInvalidParamNamePrefix) + methodName +
                                           std::string(texts::kInvalidParamNameMiddle) +
                                           std::to_string(i + 1),
                                       false)));
        return result;
      }
      if (!result.empty()) result += '&';
      result += element.s + "=";
      continue;
    }
    switch (element.kind) {
      case TExtArg::Kind::Char: result += PercentEncode(element.s); break;
      case TExtArg::Kind::Text: result += SpliceAjaxValue(element.s); break;
      case TExtArg::Kind::Currency: {
        TExtArgs one{element};
        result += EncodeArgs(one);
        break;
      }
      case TExtArg::Kind::Variant: {
        if (auto* s = std::get_if<std::string>(&element.v))
          result += PercentEncode(*s);
        else if (auto* b = std::get_if<bool>(&element.v))
          result += *b ? "True" : "False";
        else if (auto* n = std::get_if<std::int64_t>(&element.v))
          result += std::to_string(*n);
        else if (auto* d = std::get_if<double>(&element.v))
          result += FloatToJS(*d);
        break;
      }
      case TExtArg::Kind::Object:
        if (element.obj) result += SpliceExpression(element.obj->ExtractCommand());
        break;
      default: result += ArgText(element); break;
    }
  }
  return result;
}

void TExtObject::EmitAjaxRequest(const std::string& methodName, const std::string& eventName,
                                 const std::string& prefix, const TExtArgs& params,
                                 const std::string& extra) {
  std::string text = std::string(texts::kAjaxRequestStart) +
                     EscapeJS(CurrentThread().MethodURI(methodName), false) +
                     "\",params:\"Ajax=1&" + (prefix.empty() ? "" : prefix + "&") +
                     BuildAjaxParams(methodName, eventName, params) + "\"" +
                     (extra.empty() ? "" : "+" + extra) +
                     std::string(texts::kAjaxCallbacks) +
                     std::string(FAsyncCall ? "" : texts::kAjaxSynchronous) + ",obj:" + FJSName + ",e:\"" +
                     eventName + "\"});";
  JSCode(text);
}

TExtObject* TExtObject::Ajax(const std::string& methodName, const TExtArgs& params,
                             bool isEvent) {
  std::string extra = (isEvent && FAjaxIntercept) ? FAjaxIntercept(this, methodName) : "";
  SetCapturing(false);
  if (isEvent)
    EmitAjaxRequest("HandleEvent", methodName,
                    "IsEvent=1&Obj=" + FJSName + "&Evt=" + methodName, params, extra);
  else
    EmitAjaxRequest(methodName, methodName, "", params, extra);
  return this;
}

namespace {

// The published name of `method`; empty, after showing the error box, when it has none.
std::string PublishedOrError(TExtThread& thread, TExtProcedure method) {
  std::string name = thread.PublishedName(method);
  if (name.empty()) thread.ErrorMessage(std::string(texts::kAjaxNotPublished));
  return name;
}

}  // namespace

TExtObject* TExtObject::Ajax(TExtProcedure method, const TExtArgs& params) {
  std::string name = PublishedOrError(CurrentThread(), method);
  return name.empty() ? this : Ajax(name, params, false);
}

TExtObject* TExtObject::Ajax(TExtProcedure method, const std::string& params) {
  TExtThread& thread = CurrentThread();
  std::string name = PublishedOrError(thread, method);
  if (name.empty()) return this;
  thread.JSCode(std::string(texts::kAjaxRequestStart) + EscapeJS(thread.MethodURI(name), false) +
                "\",params:{Ajax:1," + params + "}" + std::string(texts::kAjaxCallbacks) +
                std::string(FAsyncCall ? "" : texts::kAjaxSynchronous) + "});");
  return this;
}

TExtObject* TExtObject::Ajax(TExtProcedure method, TExtObject* params) {
  return Ajax(method, params ? params->ExtractCommand() : std::string());
}

TExtObject* TExtObject::AjaxSelection(TExtObject* selModel, const std::string& fieldName,
                                      TExtProcedure method, const std::string& paramName,
                                      const TExtArgs& params) {
  TExtThread& thread = CurrentThread();
  std::string saved = thread.Response;
  SetCapturing(true);
  thread.Response.clear();
  std::string captured;
  try {
    selModel->JSCode("var Sel=[];");
    selModel->CallMethod("TExtGridRowSelectionModel", "each",
                         {JSFunction("Rec", "Sel.push(Rec.get(\"" + fieldName + "\"));"), true});
    std::string name = thread.PublishedName(method);
    std::string pairs = BuildAjaxParams(name, "", {paramName, "%Sel.toString()"});
    selModel->EmitAjaxRequest(name, "", pairs, params, "");
    captured = std::move(thread.Response);
  } catch (...) {
    thread.Response = std::move(saved);
    SetCapturing(false);
    throw;
  }
  SetCommand("");
  SetCommand(captured);
  thread.Response = std::move(saved);
  SetCapturing(false);
  thread.JSCode(captured);
  return this;
}

TExtFunction* TExtObject::RequestDownload(TExtProcedure method, const TExtArgs& params) {
  TExtThread& thread = CurrentThread();
  std::string name = thread.PublishedName(method);
  std::string url = EscapeJS(name.empty() ? std::string() : thread.MethodURI(name), false);
  if (!name.empty() && !params.empty()) url += "?" + BuildAjaxParams(name, "", params);
  return JSFunction("", "Download.src=\"" + url + "\";");
}

std::string TExtObject::MethodURI(const std::string& methodName) const {
  return CurrentThread().MethodURI(methodName);
}

std::string TExtObject::MethodURI(TExtProcedure method) const {
  return CurrentThread().MethodURI(method);
}

std::string TExtObject::MethodURI(const std::string& methodName, const TExtArgs& params) {
  std::string uri = MethodURI(methodName);
  if (params.empty()) return uri;
  return uri + "?" + BuildAjaxParams(methodName, "", params);
}

std::string TExtObject::MethodURI(TExtProcedure method, const TExtArgs& params) {
  std::string name = CurrentThread().PublishedName(method);
  if (name.empty()) return "";
  return MethodURI(name, params);
}

}  // namespace orv
