// Texts of the server module, request entry and sessions that browsers and logs see. One
// place each, so tests compare against the same text.
#pragma once

#include <string_view>

namespace orv::texts {

inline constexpr std::string_view kMessagePlaceholder = "[###message###]";
inline constexpr std::string_view kUrlPlaceholder = "[###url###]";

// The end-page templates, one line each.
inline constexpr std::string_view kExceptionTemplate[] = {
    "<html>",
    "<body bgcolor=\"#dfe8f6\">",
    "<p style=\"text-align:center;color:#A05050\">An Exception has occured in application:</p>",
    "<p style=\"text-align:center;color:#0000A0\">[###message###]</p>",
    "<p style=\"text-align:center;color:#A05050\"><a href=\"[###url###]\">Restart application</a></p>",
    "</body>",
    "</html>",
};
inline constexpr std::string_view kInvalidSessionTemplate[] = {
    "<html>",
    "<body bgcolor=\"#dfe8f6\">",
    "<p style=\"text-align:center;color:#0000A0\">[###message###]</p>",
    "<p style=\"text-align:center;color:#A05050\"><a href=\"[###url###]\">Restart application</a></p>",
    "</body>",
    "</html>",
};
inline constexpr std::string_view kInvalidSessionMessage = "Invalid session or session Timeout.";
inline constexpr std::string_view kTerminateMessage = "Web session terminated.";

inline constexpr std::string_view kAccessDenied = "Access denied %s.";
inline constexpr std::string_view kTooManySessions = "Can not create more sessions";

inline constexpr std::string_view kEndPageStart = "var dc=window.document;dc.open();dc.write(";
inline constexpr std::string_view kEndPageEnd = ");dc.close();";
inline constexpr std::string_view kScriptTagStart = "<script type=\"text/javascript\">";
inline constexpr std::string_view kScriptTagEnd = "</script>";

inline constexpr std::string_view kDefaultTitle = "New Application";
inline constexpr std::string_view kDefaultUnavailable = "Server unavailable, please try later";
inline constexpr std::string_view kDefaultLoading = "Loading...";
inline constexpr std::string_view kAutoLocale = "[Auto]";
inline constexpr std::string_view kExtRootAuto = "[ext]/";
inline constexpr std::string_view kExtJSVersion = "6.2.0";

// Log sources.
inline constexpr std::string_view kSourceCommandGet = "CommandGet";
inline constexpr std::string_view kSourceHttp = "Indy";
inline constexpr std::string_view kSourceSessionManager = "TOrvWebSessionManager";
inline constexpr std::string_view kSourceSession = "TOrvWebSession";
inline constexpr std::string_view kSourceEmptyCache = "EmptyCacheFolder: ";
inline constexpr std::string_view kSessionDestroyFailed = "Exception raised while destroying session: ";
inline constexpr std::string_view kDeleteFileFailed = "Error deleting file: ";

// The cookie that names a browser's session under the one-session-per-browser rule.
inline constexpr std::string_view kSessionCookie = "ORV_WEB_SESSION_ID";

}  // namespace orv::texts
