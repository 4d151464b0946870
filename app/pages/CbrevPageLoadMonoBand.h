#pragma once
// Page 2, the load page of a panorama of one row (or a full sphere): one wide strip lists the
// photographs in their order, with Add and Remove under it. "Process >" is enabled from two
// photographs on; the stitch takes every photograph in one row.
#include "app/pages/CbrevPageLoad.h"

class CbrevPageLoadMonoBand : public CbrevPageLoad {
 public:
  enum : int { kBanner = 150, kHeading = 20002006, kBody = 20002007 };
  // The thumbnail size of the one-row strip.
  static constexpr int kThumbnailSize = 96;

  CbrevPageLoadMonoBand(int width, int height) : CbrevPageLoad(width, height) {}

  void OnActivate() override;
  void UpdateButtons() override;
  // Grid of one row holding every shot, no centre shots, no neighbour pairs.
  bool PrepareStitch() override;

 protected:
  void Layout() override;
};
