#pragma once
// How the stitching engine obtains a shot's pixels: the image, overlay and mask of a shot by its id,
// without knowing where shots are kept, cached or loaded. Every part of the engine that reads shot
// images takes this interface as a virtual base, so one stitching object holds one supplier; the
// final class (the application's kernel) implements it.
//
// Rules every caller in the engine keeps:
//   - it passes 0 as the reserved argument;
//   - every image it acquires (image, overlay, mask) is released before the acquiring operation
//     returns, on every path, failure and stop included; overlays go back through ReleaseShotImage;
//   - the image of AcquireShotImage is in the pixel frame of the shot's camera in the mosaic, and
//     the supplier keeps ownership of it until the release.
class CtbImage;

class CtbComputationImage_Itf {
public:
  virtual ~CtbComputationImage_Itf() = default;

  // Whether the shot's image can be had without loading it.
  virtual bool IsShotImageReady(int shot, int reserved);
  // The shot's image, or null when it cannot be had.
  virtual CtbImage* AcquireShotImage(int shot, int reserved) = 0;
  // The shot's overlay image, or null in `overlay` when it has none.
  virtual void AcquireShotOverlay(int shot, CtbImage*& overlay) = 0;
  // A query no part of the engine makes; suppliers answer 0.
  virtual int QueryShotImage(int shot, int what, int reserved) = 0;
  // Gives back an image of AcquireShotImage or AcquireShotOverlay; null is ignored.
  virtual void ReleaseShotImage(CtbImage* image) = 0;
  // The shot's 8-bit grey mask, or null.
  virtual CtbImage* AcquireShotMask(int shot, int reserved) = 0;
  // Gives back an image of AcquireShotMask; null is ignored.
  virtual void ReleaseShotMask(CtbImage* mask) = 0;
};
