// Helpers on the request and on object markers that the framework's request entry,
// components and controls share. They hold no state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/DateTime.h"

namespace orv {

struct TExtRequest;

// The value of the first parameter named `name` (exact case) in raw name=value lines,
// percent-decoded; empty when there is none.
std::string ParamValue(const std::vector<std::string>& params, std::string_view name);

// The session id of a request: "_S_ID", or when that is empty the id after "_S_ID=" inside
// the posted form values "_fp_", up to the next "&".
std::string SessionIdFromParams(const std::vector<std::string>& params);

// Refills the request's cookie list from its "Cookie" header lines.
void ParseRequestCookies(TExtRequest& request);

// True when the content type begins with "text" (any case).
bool IsTextContentType(std::string_view contentType);

// The browser-side name of an object: its name without the U+0004 brackets.
std::string StripNameBrackets(std::string_view text);
// "/*[" + name + "]*/": where code for that object is inserted in the reply.
std::string ObjectMarker(std::string_view name);

// "yyyymmddhhnnss" and back; a text that is not 14 characters, or whose date parts are not
// numbers, gives 0; without a numeric time the date alone.
std::string DateTimeToStamp14(TDateTime value);
TDateTime Stamp14ToDateTime(std::string_view text);

}  // namespace orv
