#pragma once
// The program's open and save dialog. Callers list the file types it offers as (description,
// pattern) entries; two placeholder patterns stand for an aggregate entry matching every other
// entry's patterns ("all_known") and for an entry matching one given file name ("specific"). The
// dialog itself is the platform's file chooser; this class builds its request, collects the chosen
// names and lets derived dialogs (the image browser) follow the selection while it is up.
//
// Departures from a fixed-buffer dialog: the chosen names come back as a list of any length, so a
// large multi-selection is never cut short or mistaken for a cancel.
#include <vector>

#include "core/CtbString.h"
#include "platform/PlatFileChooser.h"

struct CtxFileDialogFilterEntry {
  CtbString description;
  CtbString pattern;
};

class CtxFileDialog : public plat::FileChooserObserver {
 public:
  // Placeholder patterns of AddAllKnownFilter and AddSpecificFilter.
  static constexpr const char* kAllKnownPattern = "all_known";
  static constexpr const char* kSpecificPattern = "specific";
  // Help topics of the open and the save dialog.
  static constexpr int kOpenHelpId = 28676;
  static constexpr int kSaveHelpId = 28677;

  CtxFileDialog();
  ~CtxFileDialog() override;
  CtxFileDialog(const CtxFileDialog&) = delete;
  CtxFileDialog& operator=(const CtxFileDialog&) = delete;

  void SetTitle(const CtbString& title) { m_title = title; }
  void SetFileName(const CtbString& name) { m_fileName = name; }
  void SetDefaultExtension(const CtbString& extension) { m_defaultExtension = extension; }
  void SetInitialFolder(const CtbString& folder) { m_initialFolder = folder; }
  void SetMultiSelect(bool multiSelect) { m_multiSelect = multiSelect; }

  void AddFilter(const CtbString& description, const CtbString& pattern);
  void AddAllKnownFilter(const CtbString& description);
  void AddSpecificFilter(const CtbString& fileName);
  void AddAllFilesFilter();

  // Shows the dialog (an open dialog when `open`); true when the user confirmed. The names chosen
  // are collected afresh at each run.
  bool RunDialog(bool open);

  // The index-th collected name (from 0); empty when the index is not below the count.
  CtbString GetFileName(int index) const;
  void GetFileNames(std::vector<CtbString>& names) const;
  int GetFileCount() const { return static_cast<int>(m_fileNames.size()); }
  void SortFileNames();

  // The type list as the dialog receives it: description and pattern texts, each ended by '|'.
  CtbString BuildFilterText() const;
  // The initial name the next run shows: the one set, else the first "specific" entry's name.
  CtbString InitialFileName() const;
  const std::vector<CtxFileDialogFilterEntry>& GetFilters() const { return m_filters; }

 protected:
  // The chooser running the dialog (null while none is up): derived dialogs ask it for the folder
  // and the text of the name box.
  plat::FileChooser* RunningChooser() const { return m_chooser; }
  void EnableTemplate(bool enable) { m_customControls = enable; }

 private:
  plat::FileChooserRequest BuildRequest(bool open) const;

  std::vector<CtxFileDialogFilterEntry> m_filters;
  std::vector<CtbString> m_fileNames;
  bool m_multiSelect = false;
  CtbString m_title;
  CtbString m_fileName;
  CtbString m_defaultExtension;
  CtbString m_initialFolder;
  bool m_customControls = false;
  plat::FileChooser* m_chooser = nullptr;
};
