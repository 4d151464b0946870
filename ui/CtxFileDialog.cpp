/*
 * Turns the offered file types and settings into one request for the platform's file chooser and
 * keeps the names it returns. RunDialog drives it: BuildRequest expands the placeholder patterns
 * through BuildFilterText, splits that text into pairs, and the chooser runs with this object as
 * observer. The filter entries persist between runs, while the collected names are replaced by
 * each run.
 */
#include "ui/CtxFileDialog.h"

#include <algorithm>

#include "core/CtbMessageServer.h"

namespace {

constexpr int kAllFilesMessage = 200002;
const char* const kAllFilesPattern = "*.*";

// Splits the '|'-separated type list back into (description, patterns) pairs; a trailing
// description without its patterns is dropped.
std::vector<plat::FileChooserFilter> SplitFilterText(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Only text ended by a bar becomes a part. "PNG (*.png)|*.png|" gives two parts and so one pair;
  // an empty part is kept, so descriptions and patterns stay in step.
  for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
    parts.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<plat::FileChooserFilter> filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i], parts[i + 1]});
  return filters;
}

}  // namespace

CtxFileDialog::CtxFileDialog() = default;

CtxFileDialog::~CtxFileDialog() = default;

void CtxFileDialog::AddFilter(const CtbString& description, const CtbString& pattern) {
  m_filters.push_back({description, pattern});
}

void CtxFileDialog::AddAllKnownFilter(const CtbString& description) {
  AddFilter(description, kAllKnownPattern);
}

void CtxFileDialog::AddSpecificFilter(const CtbString& fileName) {
  AddFilter(fileName, kSpecificPattern);
}

void CtxFileDialog::AddAllFilesFilter() {
  AddFilter(CtbMessageServer::GetInstance().GetMessage(kAllFilesMessage), kAllFilesPattern);
}

CtbString CtxFileDialog::BuildFilterText() const {
  CtbString text;
  for (const CtxFileDialogFilterEntry& entry : m_filters) {
    if (entry.pattern == kAllKnownPattern) {
      text += entry.description + u'|';
      for (const CtxFileDialogFilterEntry& other : m_filters) {
        // "*.*" is left out because it would make the aggregate match every file. With entries for
        // *.png and *.bmp the aggregate's pattern text is "*.png;*.bmp;".
        if (other.pattern != kAllFilesPattern && other.pattern != kAllKnownPattern)
          text += other.pattern + u';';
      }
      text += u'|';
    } else if (entry.pattern == kSpecificPattern) {
      // The file name serves as both the description and the pattern.
      text += entry.description + u'|' + entry.description + u'|';
    } else {
      text += entry.description + CtbString(" (") + entry.pattern + CtbString(")|") + entry.pattern +
              u'|';
    }
  }
  return text;
}

CtbString CtxFileDialog::InitialFileName() const {
  if (!m_fileName.IsEmpty()) return m_fileName;
  for (const CtxFileDialogFilterEntry& entry : m_filters) {
    if (entry.pattern == kSpecificPattern) return entry.description;
  }
  return CtbString();
}

plat::FileChooserRequest CtxFileDialog::BuildRequest(bool open) const {
  plat::FileChooserRequest request;
  request.open = open;
  request.helpId = open ? kOpenHelpId : kSaveHelpId;
  request.multiSelect = m_multiSelect;
  // A save names a file that need not exist yet; only the open dialog insists on existing files.
  request.fileMustExist = open;
  request.pathMustExist = true;
  request.overwritePrompt = !open;
  request.customControls = m_customControls;
  request.initialName = InitialFileName().ToStdString();
  request.title = m_title.ToStdString();
  request.defaultExtension = m_defaultExtension.ToStdString();
  request.initialFolder = m_initialFolder.ToStdString();
  request.filters = SplitFilterText(BuildFilterText().ToStdString());
  return request;
}

bool CtxFileDialog::RunDialog(bool open) {
  // The chooser gets at least one type. The entry added here stays in the list for later runs.
  if (m_filters.empty()) AddAllFilesFilter();
  // Cleared before the chooser runs, so a cancelled dialog leaves no names from an earlier run.
  m_fileNames.clear();
  const plat::FileChooserRequest request = BuildRequest(open);
  plat::FileChooser& chooser = plat::CurrentFileChooser();
  // Set only while Run is active, so that a derived dialog notified during the run can query the
  // chooser through RunningChooser.
  m_chooser = &chooser;
  const plat::FileChooserAnswer answer = chooser.Run(request, this);
  m_chooser = nullptr;
  if (!answer.confirmed) return false;
  for (const std::string& path : answer.paths) {
    m_fileNames.emplace_back(path);
    // A single selection keeps the first path even if the answer holds more.
    if (!m_multiSelect) break;
  }
  return true;
}

CtbString CtxFileDialog::GetFileName(int index) const {
  if (index < 0 || index >= GetFileCount()) return CtbString();
  return m_fileNames[static_cast<size_t>(index)];
}

void CtxFileDialog::GetFileNames(std::vector<CtbString>& names) const {
  names.clear();
  names.insert(names.end(), m_fileNames.begin(), m_fileNames.end());
}

// Reorders the stored list itself, so indexes passed to GetFileName afterwards refer to the sorted
// order.
void CtxFileDialog::SortFileNames() { std::sort(m_fileNames.begin(), m_fileNames.end()); }
