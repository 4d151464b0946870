#pragma once
// The desktop's list of recently used documents: the bookmark file that file choosers and desktop
// shells read ("recently-used.xbel" in the user's data folder, in the desktop's shared XML bookmark
// format). Adding a document records its URI, its type, when it was added, changed and visited, and
// the application that used it (with a count of its uses); every other entry of the list stays as it
// was. The file is written beside itself and renamed over the old one, and a list that exists but
// cannot be read is left alone rather than replaced by one holding only the new entry.
#include <string>
#include <vector>

namespace plat {

class RecentDocuments {
 public:
  // The list in the file `path`.
  explicit RecentDocuments(std::string path);
  // $XDG_DATA_HOME/recently-used.xbel when that variable names a folder, else
  // ~/.local/share/recently-used.xbel; "" when neither can be told. A test may set another file
  // for the whole process (SetDefaultPath; empty puts the desktop's back).
  static std::string DefaultPath();
  static void SetDefaultPath(const std::string& path);

  // Adds the document (made absolute against the current folder when relative), or brings its
  // entry up to date when it is listed already; `mimeType` is its type, `application` the name
  // the desktop shows for the program and `exec` the program's command ("%f" stands for the file).
  // The folder of the list is made when missing. False when the path is empty, the list cannot be
  // read or written.
  bool Add(const std::string& path, const std::string& mimeType, const std::string& application,
           const std::string& exec);
  // The local files listed, in the list's order; empty when the list is missing or unreadable.
  std::vector<std::string> Files() const;
  // The applications recorded for a listed file, and how many times one of them used it (0 when it
  // is not recorded).
  std::vector<std::string> Applications(const std::string& file) const;
  int UseCount(const std::string& file, const std::string& application) const;
  std::string MimeType(const std::string& file) const;

  const std::string& GetPath() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace plat
