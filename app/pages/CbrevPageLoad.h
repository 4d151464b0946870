#pragma once
// What the two load pages share: adding photographs with the image browser (Add) or from the
// command line (the first time a load page shows), Remove, Rotate, "<< New" and "Process >", the
// stitch run that leads to the progress page and on to the publish page, and the hidden key
// sequence (Shift held on each of the four letters "vorn") that opens the preferences dialog. The
// page for one row and the page for several rows derive from it: they build the controls, decide
// which buttons are enabled and check the photographs before a stitch.
//
// Added files are loaded in the code order of their whole paths (DSC_10 before DSC_9), their
// folder is remembered as "Previous Image Path" for the next Add, and the strip is scrolled to the
// first of them. The image browser starts in that folder, else in the DCIM folder of a mounted
// camera card, else in the user's home folder.
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "app/pages/CbrevPage.h"
#include "core/CtbNotifier.h"
#include "core/CtbString.h"
#include "stitch/CqlStitchingComputationAuto.h"

class CbrevImageStrip;
class CbrevLoadGrid;

class CbrevPageLoad : public CbrevPage, public CtbSubscriber {
 public:
  // Child ids of the controls the two pages share.
  enum : int {
    kStripId = 2001,
    kAddButton = 2002,
    kRemoveButton = 2003,
    kRotateButton = 2004,
    kNewButton = 2005,
    kProcessButton = 2007,
  };
  enum : int {
    kBrowserTitle = 20000001,
    kTitle = 20002000,
    kAddText = 20002001,
    kRemoveText = 20002002,
    kProcessText = 20002004,
    kRotateText = 20002005,
    kNewText = 20004003,
  };
  // The kernel command that deletes the selected shots.
  enum : int { kDeleteShotsCommand = 6000057 };
  // Typed with Shift held, in any case: opens the preferences dialog.
  static constexpr const char* kPreferencesSequence = "vorn";

  // Pairs of shots that lie next to each other in the load grid, the smaller id first.
  using ShotPair = std::pair<int, int>;

  CbrevPageLoad(int width, int height);
  ~CbrevPageLoad() override;

  // The command-line files, once, then the buttons.
  void OnActivate() override;
  int OnPageNotify(int childId, int code, int a, int b, void* c) override;
  // The hidden key sequence.
  void OnKeyUp(CtbToolEvent& event) override;
  // A key released on a window of the wizard other than the page itself (a button or the strip
  // that has the focus, or the wizard's window while nothing on the page has it): the sequence is
  // the page's, wherever on the page it is typed. False for messages that are not key releases
  // or are the page's own.
  bool HearKeyUp(const plat::WindowMessage& message);
  // Selection changes, shots loaded and released, the project emptied: the buttons follow.
  void Notify(CtbNotifier* notifier) override;

  virtual void UpdateButtons() = 0;
  // Checks the photographs before a stitch and describes them to the document; false stops.
  virtual bool PrepareStitch() { return true; }
  // The automatic stitch of the loaded photographs and the preview render; true when a preview
  // was rendered. A stitch that failed or could not be assembled (a row with a photograph left out
  // among them) is told in a message; the photographs a mosaic or a document was made without are
  // named in one before the Publish page.
  virtual bool RunStitch();
  virtual bool AcceptStitch() { return true; }

  // Add: the image browser, then AddFiles with what the user chose.
  void BrowseImages();
  // Sorts (two or more), remembers the first path's folder, loads them and shows the first.
  void AddFiles(std::list<CtbString> paths);
  // The browser's first folder: "Previous Image Path", else a camera card, else the home folder.
  static CtbString StartFolder();
  // The first "DCIM" folder of the removable media mounted under the given folders (each holds one
  // folder per medium, or one per user holding one per medium); empty when there is none.
  static CtbString FindCameraCard(const std::vector<std::string>& mountRoots);
  // Where removable media are mounted on this system.
  static std::vector<std::string> MountRoots();

  CbrevImageStrip* GetStrip() { return m_strip; }
  const CqlShotPairList& GetShotPairs() const { return m_pairs; }

  // The keys of the sequence matched so far (all load pages share it).
  static int GetSequenceCount();
  // How the preferences dialog is run when the sequence is complete; tests put their own.
  using PreferencesRunner = std::function<void()>;
  static void SetPreferencesRunner(PreferencesRunner runner);

 protected:
  // The Rotate button: the selected shots, or all, a quarter turn further.
  virtual void RotateShots() { RotateWizardShots(nullptr); }
  // The same, except for the shots lying in the grid.
  void RotateWizardShots(const CbrevLoadGrid* grid);
  void SetStrip(CbrevImageStrip* strip) { m_strip = strip; }
  // The thumbnail size of the process preferences (both strips read it); the page's strip makes
  // its thumbnails again when it changed.
  void SetThumbnailSize(int size);
  // A page's own button at the given place; a picture-less push button.
  void MakeButton(int id, int textId, const CtbRect& rect);
  void EnableChild(int id, bool enabled);
  // A message box with the exclamation icon; the answer.
  static int Warn(int messageId, int buttons);

  CqlShotPairList m_pairs;

 private:
  // "Process >": prepare, progress page, stitch, publish page; back to the load page on failure.
  // False when the preparation refused.
  bool Process();

  CbrevImageStrip* m_strip = nullptr;
};
