// Names of the files and folders the framework writes into its cache folders.
#pragma once

#include <string>

namespace orv {

// Four random capital letters and the time "yymmddhhnnsszzz": 19 characters that name a
// new cache file or folder; callers draw again while the name exists.
std::string RandomFileStem();

}  // namespace orv
