#pragma once
// What the progress page decides from the automatic stitch's notices, the part that needs no
// window. The adjustment notice tells whether the panorama closed into a full circle, which the
// document keeps for its render. For a panorama of one row, each shot placed is checked: two
// photographs that lie one above the other make the result turn by a quarter (the rotate switch;
// the flip switch goes with it when the turn is dropped), and more photographs that do not run along
// one line cannot make a row: the user is told (message 20000017) and the stitch is stopped at its
// next progress check, without the cancel question.
//
// The page's previews during the stitch are the page's own and are not rendered here.
#include "core/CtbNotifier.h"

class CbrevDoc;

class CbrevStitchWatcher : public CtbSubscriber {
 public:
  static constexpr int kCannotAssembleMessage = 20000017;

  explicit CbrevStitchWatcher(CbrevDoc& doc);
  CbrevStitchWatcher(const CbrevStitchWatcher&) = delete;
  CbrevStitchWatcher& operator=(const CbrevStitchWatcher&) = delete;

  void Notify(CtbNotifier* notifier) override;
  // Whether the watcher stopped the stitch because the photographs cannot make a row.
  bool HasStopped() const { return m_stop; }

 private:
  void CheckPlacedShots();

  CbrevDoc& m_doc;
  bool m_stop = false;
};
