#include <gtest/gtest.h>

#include "Inflate.h"

#include "framework/server/Compression.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

TEST(Compression, EncodingChoice) {
  struct Case { const char* accept; bool gzip, any; };
  const Case cases[] = {
      {"gzip, deflate, br", true, true}, {"deflate", false, true}, {"GZIP", true, true},
      {"br, identity", false, false},    {"", false, false},
  };
  for (const auto& c : cases) {
    const TEncodingChoice choice = ChooseEncoding(c.accept);
    EXPECT_EQ(choice.GzipAccepted, c.gzip) << c.accept;
    EXPECT_EQ(choice.AnyAccepted, c.any) << c.accept;
  }
}

TEST(Compression, RepliesLongerThanTheThresholdAreCompressedInTheFormatAsked) {
  TOrvHTTPCompression compression;
  const std::string exact(512, 'a'), longer(513, 'a');
  EXPECT_EQ(CompressReplyText(compression, "gzip", exact), nullptr);  // exactly 512: as text
  for (const char* accept : {"gzip, deflate", "deflate"}) {
    const auto body = CompressReplyText(compression, accept, longer);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->EncodingName, std::string(accept) == "deflate" ? "deflate" : "gzip");
    EXPECT_EQ(static_cast<unsigned char>(body->Bytes[0]), std::string(accept) == "deflate" ? 0x78 : 0x1F);
    EXPECT_EQ(test::Inflate(body->Bytes), longer);
  }
  EXPECT_EQ(CompressReplyText(compression, "identity", longer), nullptr);
  // Characters, not bytes: 300 two-byte letters are 600 bytes but 300 characters.
  std::string umlauts;
  for (int i = 0; i < 300; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(CompressReplyText(compression, "gzip", umlauts), nullptr);
}

TEST(Compression, LevelNoneMovesTheReplyIntoABodyWithoutEncoding) {
  TOrvHTTPCompression compression;
  compression.Level = zcNone;
  const std::string text(600, 'x');
  const auto body = CompressReplyText(compression, "gzip", text);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->EncodingName, "");
  EXPECT_EQ(body->Bytes, text);
}

TEST(Compression, TextFilesOnlyAndTheRatio) {
  test::TempDir dir;
  const std::string css(4000, 'c');
  test::WriteFile(dir.File("a.css"), css);
  test::WriteFile(dir.File("a.png"), std::string(1000, 'p'));
  TOrvHTTPCompression compression;
  const TEncodingChoice gzip = ChooseEncoding("gzip");

  const TCompressedBody png = CompressFile(compression, gzip, dir.File("a.png"), "image/png");
  EXPECT_EQ(png.EncodingName, "");
  EXPECT_EQ(png.Bytes, std::string(1000, 'p'));
  EXPECT_DOUBLE_EQ(compression.GetRatio(), 0.0);

  const TCompressedBody sheet = CompressFile(compression, gzip, dir.File("a.css"), "text/css");
  EXPECT_EQ(sheet.EncodingName, "gzip");
  EXPECT_EQ(test::Inflate(sheet.Bytes), css);
  EXPECT_THROW(CompressFile(compression, gzip, dir.File("missing.css"), "text/css"), EInOutError);

  TOrvHTTPCompression counts;
  counts.AddCounts(1000, 250);
  counts.UpdateRatio();
  EXPECT_DOUBLE_EQ(counts.GetRatio(), 0.75);
  counts.CountUncompressed(1000);
  EXPECT_DOUBLE_EQ(counts.GetRatio(), 1.0 - 1250.0 / 2000.0);
}

}  // namespace
}  // namespace orv
