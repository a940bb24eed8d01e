// File requests of the server module: the MIME types it serves and the If-Modified-Since
// test. HandleFileRequest itself is a member of TOrvWebServerModule.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "extbridge/core/HttpExchange.h"

namespace orv {

// The type of a file name's extension (letter case ignored); "application/octet-stream"
// for an extension the server does not serve.
std::string ServedMimeType(std::string_view fileName);

// Whether the file must be sent: always for a download (its folder is named "$$$"), else
// unless the request's If-Modified-Since lies within 2 seconds of the file's time. Both
// times are UTC, so the comparison does not depend on the server's time zone.
bool CheckFileModified(const std::string& path, const TExtRequest& request, std::time_t& fileTime,
                       bool& isDownload);

}  // namespace orv
