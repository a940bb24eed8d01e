// Files over HTTP: the URL prefix map, MIME types, 401 and 404 texts, 304 answers, expiry
// dates, downloads, compression, and paths that try to leave their folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "ServerFixture.h"
#include "framework/server/FileRequests.h"
#include "platform/web/HttpDate.h"

namespace orv::test {
namespace {

void Put(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteFile(path, text);
}

std::time_t ModTime(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtime;
}

void SetModTime(const std::string& path, std::time_t t) {
  utimbuf times{t, t};
  ::utime(path.c_str(), &times);
}

// Seconds from now until the reply's Expires date.
long ExpiresIn(const HttpReply& reply) {
  auto expires = ParseHttpDate(reply.Header("Expires"));
  return expires ? static_cast<long>(*expires - std::time(nullptr)) : -1;
}

TEST(FileRequests, PrefixesMapToTheirFoldersWithTheirTypes) {
  ServerFixture server;
  TOrvWebServerModule& m = server.Module();
  Put(m.ExtRootPath() + "orv/css/orv-ext.css", "body{}");
  Put(m.ExtRootPath() + "ext-all.js", "var Ext;");
  Put(m.FilesFolderPath() + "Pic.png", "PNG");
  Put(m.TempFolderPath() + "list.csv", "a;b");
  Put(m.ServerRootPath() + "index.html", "<p>");
  Put(m.ModuleCacheFolder() + "s1/pic.jpg", "JPG");
  const std::string cacheUrl = "/cache/" + m.ModuleName() + "/s1/pic.jpg";
  struct Case {
    const char* path;
    const char* body;
    const char* type;
  };
  const Case cases[] = {
      {"/ext-6.2.0/orv-1.0.0/css/orv-ext.css", "body{}", "text/css; charset=utf-8"},
      {"/EXT-6.2.0/ext-all.js", "var Ext;", "text/javascript; charset=utf-8"},
      {"/Files/Pic.png", "PNG", "image/png"},
      {"/temp/list.csv", "a;b", "text/plain; charset=utf-8"},
      {"/index.html", "<p>", "text/html; charset=utf-8"},
      {cacheUrl.c_str(), "JPG", "image/jpeg"},
  };
  for (const Case& c : cases) {
    HttpReply reply = server.Get(c.path);
    EXPECT_EQ(reply.status, 200) << c.path;
    EXPECT_EQ(reply.body, c.body) << c.path;
    EXPECT_EQ(reply.Header("Content-Type"), c.type) << c.path;
    EXPECT_NEAR(ExpiresIn(reply), 30L * 24 * 3600, 60) << c.path;
  }
  // The remainder keeps its letter case: "pic.png" is another file.
  EXPECT_EQ(server.Get("/files/pic.png").status, 404);
  EXPECT_EQ(server.Get("/files/Pic.png").Header("Last-Modified"),
            FormatHttpDate(ModTime(m.FilesFolderPath() + "Pic.png")));
}

TEST(FileRequests, UnknownTypesAndLibrariesAreRefused) {
  ServerFixture server;
  const std::string root = server.Module().ServerRootPath();
  Put(server.Module().FilesFolderPath() + "tool.exe", "MZ");
  struct Case {
    const char* path;
    std::string local;
  };
  const Case cases[] = {{"/files/tool.exe", server.Module().FilesFolderPath() + "tool.exe"},
                        {"/missing.bin", root + "missing.bin"},
                        {"/x.DLL", root + "x.DLL"},
                        {"/config.ini", root + "config.ini"}};
  for (const Case& c : cases) {
    HttpReply reply = server.Get(c.path);
    EXPECT_EQ(reply.status, 401) << c.path;
    EXPECT_EQ(reply.body, "<html>Access denied " + c.local + ".</html>") << c.path;
  }
}

TEST(FileRequests, MissingFileTextIsEscapedAndLogged) {
  ServerFixture server;
  const std::string root = server.Module().ServerRootPath();
  HttpReply reply = server.Get("/favicon.ico");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, "<html>File " + root + "favicon.ico not found.</html>");
  HttpReply tagged = server.Get("/files/%3Cb%3E%22x%22.txt");
  EXPECT_EQ(tagged.body, "<html>File " + server.Module().FilesFolderPath() +
                             "&lt;b&gt;&quot;x&quot;.txt not found.</html>");
  EXPECT_NE(server.LogText().find("[HandleFileRequest]:File not found: " + root + "favicon.ico\r\n"),
            std::string::npos);
}

TEST(FileRequests, IfModifiedSinceGives304WithinTwoSeconds) {
  ServerFixture server;
  const std::string file = server.Module().FilesFolderPath() + "a.css";
  Put(file, "a{}");
  const std::time_t t = std::time(nullptr) - 3600;
  SetModTime(file, t);
  auto since = [&](std::time_t when) {
    return server.Get("/files/a.css", {{"If-Modified-Since", FormatHttpDate(when)}});
  };
  EXPECT_EQ(since(t).status, 304);
  EXPECT_EQ(since(t).body, "");
  EXPECT_EQ(since(t + 1).status, 304);
  EXPECT_EQ(since(t - 1).status, 304);
  EXPECT_EQ(since(t + 2).status, 200);
  EXPECT_EQ(server.Get("/files/a.css", {{"If-Modified-Since", "not a date"}}).status, 200);
  // Changed since: sent again with its new time.
  SetModTime(file, t + 60);
  HttpReply changed = since(t);
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.Header("Last-Modified"), FormatHttpDate(t + 60));
}

TEST(FileRequests, DownloadsAreAlwaysSentAsAttachments) {
  ServerFixture server;
  const std::string file = server.Module().FilesFolderPath() + "$$$/report.txt";
  Put(file, "rows");
  SetModTime(file, std::time(nullptr) - 3600);
  HttpReply reply = server.Get("/files/$$$/report.txt", {{"If-Modified-Since", FormatHttpDate(ModTime(file))}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "rows");
  EXPECT_EQ(reply.Header("Content-Disposition"), "attachment");
  EXPECT_NEAR(ExpiresIn(reply), 120, 5);
}

TEST(FileRequests, TextFilesAreCompressedPicturesAreNot) {
  ServerFixture server;
  const std::string css(2000, 'a');
  Put(server.Module().FilesFolderPath() + "big.css", css);
  Put(server.Module().FilesFolderPath() + "big.png", css);
  HttpReply sheet = server.Get("/files/big.css", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(sheet.Header("Content-Encoding"), "gzip");
  EXPECT_LT(sheet.body.size(), css.size());
  HttpReply picture = server.Get("/files/big.png", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(picture.Header("Content-Encoding"), "");
  EXPECT_EQ(picture.body, css);
}

// Nothing outside a prefix's folder is reachable, however the path is written, and the
// service's own files are never served.
TEST(FileRequests, PathsThatLeaveTheirFolderAreRefused) {
  ServerFixture server;
  TOrvWebServerModule& m = server.Module();
  TempDir outside;
  Put(outside.File("secret.txt"), "SECRET");
  Put(m.ServerRootPath() + "top.txt", "SECRET");
  Put(m.ServerRootPath() + "debuglog.txt", "SECRET");
  Put(m.ServerRootPath() + "log/2026.txt", "SECRET");
  Put(m.FilesFolderPath() + "sub/config.ini", "SECRET");
  std::filesystem::create_directories(m.FilesFolderPath());
  ASSERT_EQ(::symlink(outside.Path().c_str(), (m.FilesFolderPath() + "link").c_str()), 0);
  const char* attempts[] = {
      "/files/../top.txt",
      "/files/..%2Ftop.txt",
      "/files/%2e%2e/top.txt",
      "/files/%2E%2E%2F%2E%2E%2Fsecret.txt",
      "/files/link/secret.txt",
      "/files/top.txt%00.css",
      "/files/..%5Ctop.txt",
      "/../../../../../../etc/hostname.txt",
      "/debuglog.txt",
      "/DebugLog.txt",
      "/log/2026.txt",
      "/files/sub/config.ini",
  };
  for (const char* path : attempts) {
    HttpReply reply = server.Get(path);
    EXPECT_NE(reply.status, 200) << path;
    EXPECT_EQ(reply.body.find("SECRET"), std::string::npos) << path;
  }
  // The folder's own files still are served.
  Put(m.FilesFolderPath() + "ok.txt", "fine");
  EXPECT_EQ(server.Get("/files/./sub/../ok.txt").body, "fine");
}

}  // namespace
}  // namespace orv::test
