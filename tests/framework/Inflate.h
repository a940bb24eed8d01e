// zlib's inflate for the tests that read compressed replies: gzip or zlib wrapper alike.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace orv::test {

inline std::string Inflate(const std::string& data) {
  z_stream zs{};
  inflateInit2(&zs, 15 + 32);  // 32: detect the gzip or zlib header
  std::string out(1 << 20, '\0');  // room for every body these tests inflate
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

}  // namespace orv::test
