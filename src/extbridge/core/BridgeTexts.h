// Exact texts that the browser sees from the bridge, each in one place so tests compare them.
#pragma once

#include <string_view>

namespace orv::texts {

// Emission errors of the response buffer.
inline constexpr std::string_view kMissingSemicolon = "Missing ';' in command: ";
inline constexpr std::string_view kConfigOptionPrefix = "Config Option: ";
inline constexpr std::string_view kConfigOptionSuffix =
    "<br/>is refering a previous request,"
    "<br/>it's not allowed in AJAX request or JS handler.<br/>Use equivalent Public Property "
    "or Method instead.";
inline constexpr std::string_view kVarDeclarationPrefix = "Public property or Method: '";
inline constexpr std::string_view kVarDeclarationSuffix = "' requires explicit 'var' declaration.";
inline constexpr std::string_view kImageFilePrefix = "Image file: ";
inline constexpr std::string_view kImageFileSuffix = " not found";

// Error reports.
inline constexpr std::string_view kReloadHint =
    "<br/><b>Reloading this page (F5) perhaps fix this error.</b>";
inline constexpr std::string_view kAccessViolation = "Access violation";
inline constexpr std::string_view kMethodLine = "<br/>Method: ";
inline constexpr std::string_view kParamsLine = "<br/>Params: ";
inline constexpr std::string_view kHomeMethod = "Home";
inline constexpr std::string_view kAjaxNotPublished = "Ajax method not published";
inline constexpr std::string_view kObjectNotFoundPrefix = "Object ";
inline constexpr std::string_view kObjectNotFoundSuffix =
    " not found in session list. It could be timed out, refresh page and try again";
inline constexpr std::string_view kInvalidParamNamePrefix = "Ajax method: ";
inline constexpr std::string_view kInvalidParamNameMiddle = " has an invalid parameter name in place #";

// The error box: start + message (a string literal's inside) + end [+ fn part] + close.
inline constexpr std::string_view kErrorBoxStart = "Ext.Msg.show({title:\"Error\",msg:\"";
inline constexpr std::string_view kErrorBoxEnd = "\",icon:Ext.Msg.ERROR,buttons:Ext.Msg.OK";
inline constexpr std::string_view kErrorBoxActionStart = ",fn:function(){";
inline constexpr std::string_view kErrorBoxClose = "});";

// Pieces of the ajax requests the bridge generates.
inline constexpr std::string_view kAjaxRequestStart = "Ext.Ajax.request({url:\"";
inline constexpr std::string_view kAjaxCallbacks = ",success:AjaxSuccess,failure:AjaxFailure";
inline constexpr std::string_view kAjaxSynchronous = ",async:false";

// The reply to a data request for an object the session no longer has: valid, and empty.
inline constexpr std::string_view kEmptyDataReply = "[]";

// Replies of the plain HTTP session.
inline constexpr std::string_view kLogoutReply = "window.close();";

// The page request's wrapper.
inline constexpr std::string_view kQuirksDocType = "<!DOCTYPE html public>\r\n<html>";
inline constexpr std::string_view kStrictDocType =
    "<?xml version=1.0?><!DOCTYPE html public \"-//W3C//DTD XHTML 1.0 Strict//EN\">\r\n"
    "<html xmlns=http://www.w3.org/1999/xhtml>";
inline constexpr std::string_view kLoadingRemoval =
    "setTimeout(function(){Ext.get(\"loading\").remove();Ext.get(\"loading-mask\").fadeOut({"
    "remove:true});},250);";
inline constexpr std::string_view kBlankImage = "/resources/themes/images/default/tree/s.gif";
inline constexpr std::string_view kPageGlobals =
    "TextMetrics=new Ext.util.TextMetrics(Ext.getBody());\r\n"
    "Download=Ext.DomHelper.append(document.body,{tag:\"iframe\",cls:\"x-hidden\"});";
inline constexpr std::string_view kBody =
    "<body>\r\n<div id=body></div><noscript>This web application requires JavaScript "
    "enabled</noscript></body>\r\n";

}  // namespace orv::texts
