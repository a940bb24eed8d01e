#include "framework/server/FileRequests.h"

#include <sys/stat.h>

#include <ctime>
#include <sstream>

#include "extbridge/core/ExtHTTPServer.h"
#include "extbridge/core/JSEncoding.h"
#include "extbridge/core/StaticFiles.h"
#include "framework/server/Compression.h"
#include "framework/server/Logger.h"
#include "framework/server/ServerModule.h"
#include "framework/server/TextUtils.h"
#include "platform/text/Text.h"
#include "platform/web/HttpDate.h"

namespace orv {
namespace {

struct MimeRow {
  std::string_view Extension;
  std::string_view Type;
};

// What the web folders hold: pages, scripts, style sheets, pictures, fonts and the
// framework's exports. Anything else (".ini", ".dll", programs) is refused.
constexpr MimeRow kServedTypes[] = {
    {".html", "text/html"},          {".htm", "text/html"},
    {".css", "text/css"},            {".js", "text/javascript"},
    {".map", "application/json"},    {".txt", "text/plain"},
    {".xml", "text/xml"},            {".png", "image/png"},
    {".gif", "image/gif"},           {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},         {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},        {".svg", "image/svg+xml"},
    {".woff", "font/woff"},          {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},            {".otf", "font/otf"},
    {".eot", "application/vnd.ms-fontobject"},
    {".pdf", "application/pdf"},     {".zip", "application/zip"},
    {".xls", "application/vnd.ms-excel"},
};

constexpr std::string_view kUnknownType = "application/octet-stream";
constexpr std::time_t kDownloadExpiry = 120;           // seconds
constexpr std::time_t kFileExpiry = 30 * 24 * 60 * 60;  // seconds

std::string ExtensionOf(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = fileName.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(fileName.substr(dot));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The error bodies show the local path; control characters never reach the page.
std::string ShownPath(const std::string& path) {
  std::string out;
  for (char c : path)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return HtmlEscape(out);
}

}  // namespace

TOrvMimeTable::TOrvMimeTable() {
  for (const MimeRow& row : kServedTypes) FTypes.emplace_back(row.Extension, row.Type);
}

void TOrvMimeTable::AddMimeType(std::string_view extension, std::string_view type) {
  std::string ext = LowerCase(Trim(extension));
  if (ext.empty()) return;
  if (ext.front() != '.') ext.insert(ext.begin(), '.');
  for (auto& [known, knownType] : FTypes)
    if (known == ext) {
      knownType = type;
      return;
    }
  FTypes.emplace_back(std::move(ext), type);
}

std::string TOrvMimeTable::GetFileMIMEType(std::string_view fileName) const {
  const std::string ext = ExtensionOf(fileName);
  for (const auto& [known, type] : FTypes)
    if (SameText(known, ext)) return type;
  return std::string(kUnknownType);
}

bool CheckFileModified(const std::string& path, const TExtRequest& request, std::time_t& fileTime,
                       bool& isDownload) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  isDownload = folder.size() >= 5 && folder.compare(folder.size() - 5, 5, "/$$$/") == 0;
  struct stat st {};
  fileTime = ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
  if (isDownload) return true;
  const std::string header = Trim(TExtRequest::Find(request.RawHeaders, "If-Modified-Since"));
  const std::optional<std::time_t> since = header.empty() ? std::nullopt : ParseHttpDate(header);
  if (!since || *since == 0) return true;
  const std::time_t delta = fileTime > *since ? fileTime - *since : *since - fileTime;
  return delta >= 2;
}

std::string TOrvWebServerModule::MapFileRequest(const std::string& document) const {
  // The first prefix that matches the lower-cased path decides; the rest keeps its case.
  const std::string lower = LowerCase(document);
  std::string folder = ServerRootPath();
  std::string rest = document;
  const std::string extPrefix = FExtUrlPrefix.empty() ? "/ext-" + ExtJSVersion + "/" : FExtUrlPrefix;
  const std::string orvPrefix = ExcludeTrailingChar(extPrefix, '/') + "/orv-" + OrvWebFrameworkVersion() + "/";
  const std::pair<std::string, std::string> prefixes[] = {
      {LowerCase(orvPrefix), ExtRootPath() + "orv/"},
      {LowerCase(extPrefix), ExtRootPath()},
      {FCacheFolder.empty() ? "" : "/cache/", CacheRootFolder()},
      {"/temp/", TempFolderPath()},
      {"/files/", FilesFolderPath()},
  };
  for (const auto& [prefix, target] : prefixes)
    if (!prefix.empty() && StartsWith(lower, prefix)) {
      folder = target;
      rest = document.substr(prefix.size() - 1);  // keeps the "/" after the prefix folder
      break;
    }
  TStaticFileRules rules;
  rules.WebRoot = folder;
  rules.ProtectedPaths = DefaultProtectedPaths();
  rules.ProtectedPaths.push_back(ExcludeTrailingChar(FLogger->RootPath() + FLogger->Path(), '/'));
  return ResolveStaticFile(rules, rest);
}

void TOrvWebServerModule::HandleFileRequest(TExtRequest& request, TExtResponse& response) {
  CountRequestReceived(request);
  const std::string file = MapFileRequest(request.Document);
  // The path as the client named it below the server root, for the error texts when the
  // request maps to no file of its folder.
  const std::string shown = file.empty() ? ExcludeTrailingChar(ServerRootPath(), '/') + request.Document : file;
  const std::string type = FMimeTable->GetFileMIMEType(shown);
  if (SameText(type, kUnknownType) || SameText(ExtensionOf(shown), ".dll")) {
    response.ResponseNo = 401;
    response.ContentText = "<html>Access denied " + ShownPath(shown) + ".</html>";
    return;
  }
  if (file.empty()) {
    response.ResponseNo = 404;
    response.ContentText = "<html>File " + ShownPath(shown) + " not found.</html>";
    Logger().WriteLog("HandleFileRequest", "File not found: " + StripMarkers(shown));
    return;
  }
  std::time_t fileTime = 0;
  bool isDownload = false;
  if (!CheckFileModified(file, request, fileTime, isDownload)) {
    response.ResponseNo = 304;
    return;
  }
  TCompressedBody body = CompressFile(Compression, ChooseEncoding(TExtRequest::Find(request.RawHeaders, "Accept-Encoding")),
                                      file, type);
  if (!body.EncodingName.empty()) response.CustomHeaders.emplace_back("Content-Encoding", body.EncodingName);
  const std::time_t now = std::time(nullptr);
  if (isDownload) {
    response.LastModified = now;
    response.CustomHeaders.emplace_back("Expires", FormatHttpDate(now + kDownloadExpiry));
    response.CustomHeaders.emplace_back("Content-Disposition", "attachment");
  } else {
    response.LastModified = fileTime;
    response.CustomHeaders.emplace_back("Expires", FormatHttpDate(now + kFileExpiry));
  }
  response.ContentType = LowerCase(type.substr(0, 4)) == "text" ? type + "; charset=utf-8" : type;
  response.ContentLength = static_cast<std::int64_t>(body.Bytes.size());
  const std::int64_t size = response.ContentLength;
  response.ContentStream = std::make_unique<std::istringstream>(std::move(body.Bytes));
  CountFileSent(size);
}

}  // namespace orv
