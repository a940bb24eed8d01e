// File requests of the server module: the MIME table of the types it serves and the
// If-Modified-Since test. HandleFileRequest itself is a member of TOrvWebServerModule.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extbridge/core/HttpExchange.h"

namespace orv {

// Content types by file extension. Made with the types the web folders hold; the module
// adds its own. Written while the module is built, read without a lock afterwards.
class TOrvMimeTable {
 public:
  TOrvMimeTable();
  // `extension` with or without its leading "."; replaces a type the table had for it.
  void AddMimeType(std::string_view extension, std::string_view type);
  // The type of a file name's extension (letter case ignored); "application/octet-stream"
  // for an extension the table does not know.
  std::string GetFileMIMEType(std::string_view fileName) const;

 private:
  std::vector<std::pair<std::string, std::string>> FTypes;  // ".ext", type
};

// Whether the file must be sent: always for a download (its folder is named "$$$"), else
// unless the request's If-Modified-Since lies within 2 seconds of the file's time. Both
// times are UTC, so the comparison does not depend on the server's time zone.
bool CheckFileModified(const std::string& path, const TExtRequest& request, std::time_t& fileTime,
                       bool& isDownload);

}  // namespace orv
