/*
 * Keeps the desktop's list of recently used files through GLib's bookmark files. Each operation
 * loads the list afresh from m_path, so no copy of it is held between calls, and only Add writes
 * it back. Entries are keyed by URI, and Uri builds that key for adding and for querying alike.
 * The path set for the whole process is the one piece of shared state, guarded by a mutex.
 */
#include "platform/PlatRecentDocuments.h"

#include <glib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/PlatEnvironment.h"

namespace plat {

namespace {

constexpr const char* kListName = "recently-used.xbel";

std::mutex g_defaultPathMutex;
std::string g_defaultPath;

struct BookmarksDeleter {
  void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
};
using Bookmarks = std::unique_ptr<GBookmarkFile, BookmarksDeleter>;

struct TextDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using Text = std::unique_ptr<gchar, TextDeleter>;

struct TextsDeleter {
  void operator()(gchar** texts) const { g_strfreev(texts); }
};
using Texts = std::unique_ptr<gchar*, TextsDeleter>;

// The list as it stands: empty when its file is missing, null when the file is there but cannot be
// read (it is then never written over).
Bookmarks Load(const std::string& path) {
  Bookmarks bookmarks(g_bookmark_file_new());
  GError* error = nullptr;
  if (g_bookmark_file_load_from_file(bookmarks.get(), path.c_str(), &error)) return bookmarks;
  // Only "no such file" counts as an empty list. A parse error or a denied read gives null, which
  // makes Add stop before it would replace the file.
  const bool missing = error && error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT;
  g_clear_error(&error);
  if (!missing) return nullptr;
  return Bookmarks(g_bookmark_file_new());
}

std::string Uri(const std::string& file) {
  std::error_code failed;
  const std::filesystem::path absolute = std::filesystem::absolute(file, failed);
  if (failed) return {};
  GError* error = nullptr;
  Text uri(g_filename_to_uri(absolute.lexically_normal().c_str(), nullptr, &error));
  g_clear_error(&error);
  return uri ? std::string(uri.get()) : std::string();
}

}  // namespace

RecentDocuments::RecentDocuments(std::string path) : m_path(std::move(path)) {}

std::string RecentDocuments::DefaultPath() {
  {
    std::lock_guard<std::mutex> lock(g_defaultPathMutex);
    // Returns a copy made under the lock; the environment is consulted only while no path is set,
    // so setting an empty one brings the environment's choice back.
    if (!g_defaultPath.empty()) return g_defaultPath;
  }
  // A relative data folder is not one the desktop's other programs would look in.
  const std::string data = EnvironmentValue("XDG_DATA_HOME");
  if (!data.empty() && data[0] == '/') return data + "/" + kListName;
  const std::string home = EnvironmentValue("HOME");
  // Without a home folder the result is empty, and Add refuses to work on an empty list path.
  if (home.empty()) return {};
  return home + "/.local/share/" + kListName;
}

void RecentDocuments::SetDefaultPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_defaultPathMutex);
  g_defaultPath = path;
}

bool RecentDocuments::Add(const std::string& path, const std::string& mimeType, const std::string& application,
                          const std::string& exec) {
  if (path.empty() || m_path.empty()) return false;
  const std::string uri = Uri(path);
  if (uri.empty()) return false;
  Bookmarks bookmarks = Load(m_path);
  if (!bookmarks) return false;
  GBookmarkFile* list = bookmarks.get();
  // Adding an application makes the entry when it is missing (added and changed now) and counts a
  // use when the application is recorded already.
  g_bookmark_file_add_application(list, uri.c_str(), application.c_str(), exec.c_str());
  g_bookmark_file_set_mime_type(list, uri.c_str(), mimeType.c_str());
  GDateTime* now = g_date_time_new_now_utc();
  // Set explicitly so that an entry already in the list also gets the current time, not only a new
  // one.
  g_bookmark_file_set_modified_date_time(list, uri.c_str(), now);
  g_bookmark_file_set_visited_date_time(list, uri.c_str(), now);
  g_date_time_unref(now);

  std::error_code failed;
  const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
  // The outcome in failed is not examined: if the folder could not be made, writing the list fails
  // below and Add returns false.
  if (!folder.empty()) std::filesystem::create_directories(folder, failed);
  GError* error = nullptr;
  // Written to a file beside the list and renamed over it once complete.
  const bool written = g_bookmark_file_to_file(list, m_path.c_str(), &error);
  g_clear_error(&error);
  return written;
}

std::vector<std::string> RecentDocuments::Files() const {
  std::vector<std::string> files;
  Bookmarks bookmarks = Load(m_path);
  if (!bookmarks) return files;
  gsize count = 0;
  Texts uris(g_bookmark_file_get_uris(bookmarks.get(), &count));
  for (gsize i = 0; i < count; ++i) {
    GError* error = nullptr;
    Text file(g_filename_from_uri(uris.get()[i], nullptr, &error));
    g_clear_error(&error);
    // URIs that name no local file, such as web addresses, convert to null and are left out, so
    // the result can be shorter than the list.
    if (file) files.emplace_back(file.get());
  }
  return files;
}

std::vector<std::string> RecentDocuments::Applications(const std::string& file) const {
  std::vector<std::string> names;
  Bookmarks bookmarks = Load(m_path);
  const std::string uri = Uri(file);
  if (!bookmarks || uri.empty()) return names;
  gsize count = 0;
  GError* error = nullptr;
  Texts applications(g_bookmark_file_get_applications(bookmarks.get(), uri.c_str(), &count, &error));
  g_clear_error(&error);
  // A file that is not in the list gives a null array, hence the test before indexing.
  for (gsize i = 0; applications && i < count; ++i) names.emplace_back(applications.get()[i]);
  return names;
}

int RecentDocuments::UseCount(const std::string& file, const std::string& application) const {
  Bookmarks bookmarks = Load(m_path);
  const std::string uri = Uri(file);
  if (!bookmarks || uri.empty()) return 0;
  gchar* exec = nullptr;
  unsigned count = 0;
  GDateTime* stamp = nullptr;
  GError* error = nullptr;
  // False when the file or the application is not recorded, which reads as zero uses. GLib hands
  // over exec as a copy to be freed here, while stamp still belongs to the bookmark file and must
  // not be released.
  const bool found = g_bookmark_file_get_application_info(bookmarks.get(), uri.c_str(), application.c_str(), &exec,
                                                          &count, &stamp, &error);
  g_clear_error(&error);
  g_free(exec);
  return found ? static_cast<int>(count) : 0;
}

std::string RecentDocuments::MimeType(const std::string& file) const {
  Bookmarks bookmarks = Load(m_path);
  const std::string uri = Uri(file);
  if (!bookmarks || uri.empty()) return {};
  GError* error = nullptr;
  Text type(g_bookmark_file_get_mime_type(bookmarks.get(), uri.c_str(), &error));
  g_clear_error(&error);
  // Null, for a file not in the list or one without a type, becomes an empty string.
  return type ? std::string(type.get()) : std::string();
}

}  // namespace plat
