#pragma once
// The open and save dialog drawn with the program's own widgets, for displays that have no file
// dialog of their own to offer: a folder list (with ".." to go up), a file list showing the files
// of the chosen type (several may be chosen with Ctrl and Shift when the caller allows it), a name
// box, the type list, the OK and Cancel buttons and a line that says why a folder could not be read
// or a name was refused. The image browser's panel (its preview and image facts) is shown below the
// lists when the caller is an image browser.
//
// Mouse: a double click on a folder opens it, on a file confirms. Keys: Return in the folder list
// opens the folder, in the file list or the name box confirms; Escape cancels; a folder's path or
// name typed in the name box opens that folder; a name with '*' or '?' lists the files it matches.
//
// CtwFileChooser is the window system's chooser made of this dialog; RegisterWidgetFileChooser
// installs one for the rest of the process (the application calls it once at start, when it has a
// display). Tests open the dialog with Begin, drive its widgets and read the answer.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/PlatFileChooser.h"
#include "widgets/CtwComboBox.h"
#include "widgets/CtwEdit.h"
#include "widgets/CtwListCtrl.h"
#include "widgets/CtwModalWidget.h"

class CtkDialog;
class CtwButton;
class CtwStaticString;
class CtxImageBrowser;

// A list that hands Return and Escape to its owner and, when allowed, keeps several items
// selected: Ctrl+click toggles an item, Shift+click and Shift+arrows extend from the anchor,
// Ctrl+A selects every item.
class CtwChooserListCtrl : public CtwListCtrl {
 public:
  void SetMultiSelect(bool multi) { m_multi = multi; }
  // Called with a key's code before the list looks at it; true when the owner took it. With a hook
  // the list takes Escape too, for the owner to answer it.
  void SetKeyHook(std::function<bool(int)> hook) { m_keyHook = std::move(hook); }
  bool TakesKey(int virtualKey) const override { return m_keyHook || CtwListCtrl::TakesKey(virtualKey); }
  // The selected items in list order.
  std::vector<CtwItem*> GetSelectedItems();
  void OnButtonDown(CtbToolEvent& event) override;
  void OnSysKeyDown(CtbToolEvent& event) override;
  void RemoveAll() override;
  // A name wider than the list is drawn cut in its middle (CutInMiddle): the files of a set are
  // told apart at the end of their names.
  void DrawItem(Ctb2DDraw& draw, ClfLookAndFeel& look, CtwItem* item, const CtbRect& visible, int state,
                int rowHeight, int width, int indent) override;
  // The whole name of the row at a point of the list's window when the row shows it cut, else
  // empty: the text of the list's tooltip.
  std::string CutNameAt(plat::GdiPoint client);

 private:
  void SelectRange(CtwItem* from, CtwItem* to);

  bool m_multi = false;
  // The rows drawn cut last time they were drawn.
  std::set<const CtwItem*> m_cutRows;
  CtwItem* m_anchor = nullptr;
  std::function<bool(int)> m_keyHook;
};

// The name box: Return and Escape go to the owner.
class CtwChooserNameEdit : public CtwEditString {
 public:
  void SetKeyHook(std::function<bool(int)> hook) { m_keyHook = std::move(hook); }
  void OnKeyDown(CtbToolEvent& event) override;
  // With a hook the field takes Escape too, for the owner to answer it.
  bool TakesKey(int virtualKey) const override { return m_keyHook || CtwEditString::TakesKey(virtualKey); }

 private:
  std::function<bool(int)> m_keyHook;
};

// The type list: tells its parent when the user picks another type.
class CtwChooserTypeCombo : public CtwComboBox {
 public:
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
};

// The image browser's panel: its texts, check boxes and interlace choice where the browser lays
// them out, and the preview painted by the browser into its box. Clicks on the check boxes and the
// interlace choice reach the browser.
class CtwChooserPreviewPanel : public CtwWidget {
 public:
  explicit CtwChooserPreviewPanel(CtxImageBrowser* browser) : m_browser(browser) {}
  void Draw(Ctb2DDraw& draw) override;
  void OnButtonDown(CtbToolEvent& event) override;

 private:
  CtxImageBrowser* m_browser;
};

class CtwFileChooserDialog : public CtwModalWidget {
 public:
  // Child ids.
  enum : int {
    kFolderText = 1,
    kUpButton = 2,
    kFolderList = 3,
    kFileList = 4,
    kNameLabel = 5,
    kNameEdit = 6,
    kTypeLabel = 7,
    kTypeCombo = 8,
    kStatusText = 9,
    kPanel = 10,
    kLookInLabel = 11,
  };

  // The request and the caller; the browser (may be null) gets the panel.
  CtwFileChooserDialog(const plat::FileChooserRequest& request, plat::FileChooserObserver* observer,
                       CtxImageBrowser* browser);

  // The size the dialog's client area wants.
  static CtbSize PreferredSize(bool withPanel);
  // Whether a file name matches a pattern list such as "*.jpg; *.jpeg" (case ignored).
  static bool MatchesPatterns(const std::string& name, const std::string& patterns);

  // Shows a folder: false (and the reason on the status line) when it cannot be read; the folder
  // shown before stays.
  bool OpenFolder(const std::string& folder);
  // What OK, Return and a double click on a file do.
  void Confirm();
  void Cancel();

  const std::string& GetFolder() const { return m_folder; }
  std::string GetSpec() const;
  const std::string& GetStatus() const { return m_status; }
  bool IsFinished() const { return m_finished; }
  const plat::FileChooserAnswer& GetAnswer() const { return m_answer; }
  // The names listed, in order.
  std::vector<std::string> GetFolderNames() const { return m_folderNames; }
  std::vector<std::string> GetFileNames() const { return m_fileNames; }

  CtwChooserListCtrl* GetFolderList() const { return m_folderList; }
  CtwChooserListCtrl* GetFileList() const { return m_fileList; }
  CtwChooserNameEdit* GetNameEdit() const { return m_nameEdit; }
  CtwChooserTypeCombo* GetTypeCombo() const { return m_typeCombo; }
  CtwButton* GetOkButton() const;
  CtwButton* GetCancelButton() const;
  CtwChooserPreviewPanel* GetPanel() const { return m_panel; }

  void OnCreate() override;
  int OnChildNotify(int childId, int code, int a, int b, void* c) override;
  void OnOk() override { Confirm(); }
  void Close() override { Cancel(); }

 private:
  bool OnListKey(int childId, int key);
  void SetStatus(const std::string& text);
  void FillLists(const std::vector<std::string>& folders, const std::vector<std::string>& files);
  void ShowFolderText();
  void FileSelectionChanged();
  std::string CurrentPatterns() const;
  void Finish(bool confirmed, std::vector<std::string> paths);

  plat::FileChooserRequest m_request;
  plat::FileChooserObserver* m_observer;
  CtxImageBrowser* m_browser;
  std::string m_folder;
  std::vector<std::string> m_folderNames;
  std::vector<std::string> m_fileNames;
  // A name pattern typed in the name box, in place of the chosen type's while set.
  std::string m_typedPatterns;
  // A save's existing file that one more confirmation replaces.
  std::string m_pendingReplace;
  std::string m_status;
  bool m_finished = false;
  plat::FileChooserAnswer m_answer;

  CtwStaticString* m_folderText = nullptr;
  CtwStaticString* m_statusText = nullptr;
  CtwChooserListCtrl* m_folderList = nullptr;
  CtwChooserListCtrl* m_fileList = nullptr;
  CtwChooserNameEdit* m_nameEdit = nullptr;
  CtwChooserTypeCombo* m_typeCombo = nullptr;
  CtwChooserPreviewPanel* m_panel = nullptr;
};

class CtwFileChooser : public plat::FileChooser {
 public:
  CtwFileChooser();
  ~CtwFileChooser() override;

  // Opens the dialog, runs it until the user ends it and gives the answer.
  plat::FileChooserAnswer Run(const plat::FileChooserRequest& request, plat::FileChooserObserver* observer) override;
  bool GetCurrentFolder(std::string& folder) const override;
  bool GetCurrentSpec(std::string& spec) const override;

  // The dialog without its loop, for callers that drive it themselves: false when its window could
  // not be made. End closes it and gives the answer (a cancel when the user has not ended it).
  bool Begin(const plat::FileChooserRequest& request, plat::FileChooserObserver* observer);
  plat::FileChooserAnswer End();
  CtwFileChooserDialog* GetDialogWidget() const { return m_widget; }
  CtkDialog* GetHostDialog() const { return m_dialog.get(); }
  // Called each time the dialog has been shown, before its loop runs (probes print its layout).
  void SetShownHook(std::function<void(CtwFileChooser&)> hook) { m_shownHook = std::move(hook); }

 private:
  std::unique_ptr<CtkDialog> m_dialog;
  CtwFileChooserDialog* m_widget = nullptr;
  plat::FileChooserObserver* m_observer = nullptr;
  std::function<void(CtwFileChooser&)> m_shownHook;
};

// Makes the process's one widget-made chooser the current file chooser (again, when another was
// installed since) and returns it.
CtwFileChooser& RegisterWidgetFileChooser();
