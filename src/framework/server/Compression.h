// Reply compression: session replies and served files go out as gzip or deflate when the
// browser accepts one and the server module's settings allow it. The settings object also
// keeps the running totals behind the compression ratio the statistics show.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/components/Component.h"
#include "platform/rtti/ClassInfo.h"

namespace orv {

ORV_ENUM(TZCompressionLevel, zcNone, zcFastest, zcDefault, zcMax, zcLevel1, zcLevel2, zcLevel3, zcLevel4, zcLevel5,
         zcLevel6, zcLevel7, zcLevel8, zcLevel9)
ORV_ENUM(TCompressOption, coResponseText, coTextFilesOnly)

// What the browser's Accept-Encoding allows.
struct TEncodingChoice {
  bool GzipAccepted = false;
  bool AnyAccepted = false;
};

TEncodingChoice ChooseEncoding(std::string_view acceptEncoding);

// zlib's level for a setting: zcNone 0, zcFastest 1, zcDefault -1 (zlib's own), zcMax 9.
int ZLibLevel(TZCompressionLevel level);

class TOrvHTTPCompression : public TPersistent {
  ORV_CLASS(TOrvHTTPCompression)
  TOrvHTTPCompression() = default;

  TZCompressionLevel Level = zcMax;
  bool Enabled = true;
  std::uint8_t Options = (1u << coResponseText) | (1u << coTextFilesOnly);  // a set of TCompressOption
  int MinTextSize = 512;

  bool HasOption(TCompressOption option) const { return (Options >> option) & 1u; }
  bool CanCompress(const TEncodingChoice& choice) const { return Enabled && choice.AnyAccepted && Level != zcNone; }

  void AddCounts(std::uint64_t uncompressed, std::uint64_t compressed);
  void UpdateRatio();
  void CountUncompressed(std::uint64_t length);
  double GetRatio() const;

 private:
  // Guards the totals and the ratio: every connection thread counts what it sends.
  mutable std::mutex FLock;
  double FRatio = 0;
  std::uint64_t FUncompressed = 0;
  std::uint64_t FCompressed = 0;
};

// The bytes as "gzip" (window bits 31) or "deflate" (zlib wrapper) at zlib level `level`.
std::string Deflate(std::string_view bytes, bool gzip, int level);

struct TCompressedBody {
  std::string Bytes;
  std::string EncodingName;  // "gzip", "deflate", or empty when sent as it is
};

// A session reply's bytes, compressed when allowed; counted either way.
TCompressedBody CompressText(TOrvHTTPCompression& compression, const TEncodingChoice& choice, std::string bytes);

// A served file: compressed when allowed and (with coTextFilesOnly) its MIME type begins
// with "text"; else its bytes unchanged. Raises EInOutError when it cannot be read.
TCompressedBody CompressFile(TOrvHTTPCompression& compression, const TEncodingChoice& choice, const std::string& path,
                             std::string_view mimeType);

// What CompressReply decides for a session reply of `text`: compressed (the body and its
// encoding) when the client accepts an encoding, replies are to be compressed and the text
// is longer than MinTextSize characters; none when it goes out as text.
std::unique_ptr<TCompressedBody> CompressReplyText(TOrvHTTPCompression& compression, std::string_view acceptEncoding,
                                                   const std::string& text);

}  // namespace orv
