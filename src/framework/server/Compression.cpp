#include "framework/server/Compression.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/rtti/Published.h"
#include "platform/text/Text.h"

namespace orv {

ORV_PUBLISHED(TOrvHTTPCompression, TPersistent) {
  c.Prop<&TOrvHTTPCompression::Level>("Level").Default = Value(static_cast<int>(zcMax));
  c.Prop<&TOrvHTTPCompression::Enabled>("Enabled").Default = Value(true);
  c.SetProp<TCompressOption, &TOrvHTTPCompression::Options>("Options");
  c.Prop<&TOrvHTTPCompression::MinTextSize>("MinTextSize").Default = Value(512);
}

TEncodingChoice ChooseEncoding(std::string_view acceptEncoding) {
  const std::string lower = LowerCase(acceptEncoding);
  TEncodingChoice choice;
  choice.GzipAccepted = lower.find("gzip") != std::string::npos;
  choice.AnyAccepted = choice.GzipAccepted || lower.find("deflate") != std::string::npos;
  return choice;
}

int ZLibLevel(TZCompressionLevel level) {
  switch (level) {
    case zcNone: return 0;
    case zcFastest: return 1;
    case zcDefault: return Z_DEFAULT_COMPRESSION;
    case zcMax: return 9;
    default: return static_cast<int>(level) - static_cast<int>(zcLevel1) + 1;
  }
}

void TOrvHTTPCompression::AddCounts(std::uint64_t uncompressed, std::uint64_t compressed) {
  std::lock_guard lock(FLock);
  FUncompressed += uncompressed;
  FCompressed += compressed;
}

void TOrvHTTPCompression::UpdateRatio() {
  std::lock_guard lock(FLock);
  if (FUncompressed > 0) FRatio = 1.0 - static_cast<double>(FCompressed) / static_cast<double>(FUncompressed);
}

void TOrvHTTPCompression::CountUncompressed(std::uint64_t length) {
  std::lock_guard lock(FLock);
  FUncompressed += length;
  FCompressed += length;
  if (FUncompressed > 0) FRatio = 1.0 - static_cast<double>(FCompressed) / static_cast<double>(FUncompressed);
}

double TOrvHTTPCompression::GetRatio() const {
  std::lock_guard lock(FLock);
  return FRatio;
}

std::string Deflate(std::string_view bytes, bool gzip, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Exception("Compression could not start");
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw Exception("Compression failed");
  return out;
}

namespace {

TCompressedBody Compress(TOrvHTTPCompression& compression, const TEncodingChoice& choice, std::string bytes) {
  const std::uint64_t size = bytes.size();
  TCompressedBody body;
  body.EncodingName = choice.GzipAccepted ? "gzip" : "deflate";
  body.Bytes = Deflate(bytes, choice.GzipAccepted, ZLibLevel(compression.Level));
  compression.AddCounts(size, body.Bytes.size());
  compression.UpdateRatio();
  return body;
}

TCompressedBody AsItIs(TOrvHTTPCompression& compression, std::string bytes) {
  compression.AddCounts(bytes.size(), bytes.size());
  compression.UpdateRatio();
  return TCompressedBody{std::move(bytes), {}};
}

}  // namespace

TCompressedBody CompressText(TOrvHTTPCompression& compression, const TEncodingChoice& choice, std::string bytes) {
  if (!compression.CanCompress(choice)) return AsItIs(compression, std::move(bytes));
  return Compress(compression, choice, std::move(bytes));
}

TCompressedBody CompressFile(TOrvHTTPCompression& compression, const TEncodingChoice& choice, const std::string& path,
                             std::string_view mimeType) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("Cannot open file \"" + path + "\". " + std::strerror(errno));
  std::ostringstream all;
  all << in.rdbuf();
  std::string bytes = std::move(all).str();
  const bool textOnly = compression.HasOption(coTextFilesOnly);
  if (!compression.CanCompress(choice) || (textOnly && LowerCase(mimeType.substr(0, 4)) != "text"))
    return AsItIs(compression, std::move(bytes));
  return Compress(compression, choice, std::move(bytes));
}

std::unique_ptr<TCompressedBody> CompressReplyText(TOrvHTTPCompression& compression, std::string_view acceptEncoding,
                                                   const std::string& text) {
  const TEncodingChoice choice = ChooseEncoding(acceptEncoding);
  if (!choice.AnyAccepted || !compression.Enabled || !compression.HasOption(coResponseText)) return nullptr;
  if (Utf8Length(text) > static_cast<std::size_t>(compression.MinTextSize))
    return std::make_unique<TCompressedBody>(CompressText(compression, choice, text));
  compression.CountUncompressed(Utf8Length(text));
  return nullptr;
}

}  // namespace orv
