#include "framework/server/CacheFiles.h"

#include <random>

#include "platform/text/DateTime.h"

namespace orv {

std::string RandomFileStem() {
  // Seeded once per thread from the system's entropy, so two threads naming files in the
  // same millisecond do not draw the same letters.
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> letter(0, 25);
  std::string stem;
  for (int i = 0; i < 4; ++i) stem += static_cast<char>('A' + letter(random));
  return stem + FormatDateTime("yymmddhhnnsszzz", Now());
}

}  // namespace orv
