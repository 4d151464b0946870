#pragma once
// One photograph, or one numbered image sequence, of the project: the image plane that delivers its
// pixels, the camera that places it (one parameter record per frame), an optional mask and overlay,
// its place in a several-row layout, its group in a stitch, and the exposure-equalisation data of it
// against the other shots.
//
// A panorama shot (sphere or cylinder) can be split into a cube shot of six face images. The faces
// are written as TIFF files into a private folder made for them under the temporary folder; the cube
// shot reads them as a six-frame sequence (front, left, back, right, up, down), and the files and
// their folder go with the cube shot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/CtbString.h"
#include "database/CtbCamera.h"
#include "database/CtbElement.h"
#include "database/CtbMask.h"
#include "image/io/CptbLoader.h"

class CtbImage;
class CtbImageSequence;
class CtbIndexTableMap;

class CtbShot : public CtbElementNamed {
 public:
  // How the image maps onto the view.
  enum PlaneKind { kPlane = 0, kPlaneToo = 1, kCubeFaces = 2, kSphere = 3, kCylinder = 4 };
  // Orientation of the photo.
  enum ViewUp { kUpright = 0, kTurnedClockwise = 1, kTurnedCounterClockwise = 2, kTurnedHalf = 3 };
  static constexpr int kDefaultPixelFormat = 10;
  // Frame -1: the sequence's first frame.
  static constexpr int kFirstFrame = -1;

  CtbShot();
  CtbShot(const CtbShot&) = delete;
  CtbShot& operator=(const CtbShot&) = delete;
  ~CtbShot() override;

  // The set of pixel-type ids a pixel-format code accepts (grey or colour, 8 bits, for unknown codes).
  static int PixelFormatMask(int code);

  // Every field back to its value when built; the camera and the name are not touched.
  void SetDefaults();

  // Image plane.
  bool OpenImageSequence(const CtbString& pattern, int kind, int first, int last, int step);
  bool SetImageFile(const CtbString& file, int kind) { return OpenImageSequence(file, kind, 0, 0, 1); }
  // The size the next image sequence opened opens at, told its photo's own size (see
  // CtbImageSequence): its photos are never held at their own size. Null (the default): their own.
  void SetOpeningSize(const CtbLeastSize& size) { openingSize_ = size; }
  void SetImagePlaneKind(int kind) { kind_ = kind; }
  void SetFrameRange(int first, int last, int step);
  void SetImageSize(int width, int height);
  void SetImageFieldMode(int mode);
  void SetImagePixelFormat(int code);
  // The frame's image, held by the image cache, at the size the image sequence delivers it (its own,
  // or the reduced size it was told to keep); null without an image plane or when unreadable.
  CtbImage* GetImage(int frame);
  // Frames first, first + step, ... up to last; 0 when last < first or the step is not positive.
  int GetImageFrameCount() const;
  // Default camera parameters for every frame from first to last, in this shot and its cube shot; at
  // most the first kMaxCameraFrames frames of a range, so that a range read from a file cannot
  // exhaust the memory.
  void CreateFrames();
  static constexpr int kMaxCameraFrames = 100000;
  // Calls visit(frame) for the frames first, first + step, ... up to last (a step below 1 taken as
  // 1) that the camera can hold: those among the first kMaxCameraFrames of the range, where
  // CreateFrames makes them. Counted in 64 bits, so that a range ending at the largest int ends.
  template <class Visit>
  void ForEachCameraFrame(Visit&& visit) const {
    const int64_t step = frameStep_ > 1 ? frameStep_ : 1;
    const int64_t last = std::min<int64_t>(lastFrame_, int64_t{firstFrame_} + kMaxCameraFrames - 1);
    for (int64_t frame = firstFrame_; frame <= last; frame += step) visit(static_cast<int>(frame));
  }

  int GetFirstFrame() const { return firstFrame_; }
  int GetLastFrame() const { return lastFrame_; }
  int GetFrameStep() const { return frameStep_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBitsPerChannel() const { return bitsPerChannel_; }
  int GetImagePlaneKind() const { return kind_; }
  const CtbString& GetImageFile() const { return imageFile_; }
  const CtbString& GetImageName() const { return imageName_; }
  void SetImageName(const CtbString& name) { imageName_ = name; }
  int GetImageFieldMode() const { return imageFieldMode_; }
  int GetImagePixelFormat() const { return imagePixelFormat_; }
  CtbImageSequence* GetImageSequence() const { return imageSequence_.get(); }

  CtbCamera& GetCamera() { return camera_; }
  const CtbCamera& GetCamera() const { return camera_; }

  // Mask plane: the shot never opens one itself but owns one handed to it.
  void SetMaskFile(const CtbString& file) { maskFile_ = file; }
  const CtbString& GetMaskFile() const { return maskFile_; }
  void SetMaskFieldMode(int mode);
  int GetMaskFieldMode() const { return maskFieldMode_; }
  void SetMaskPixelFormat(int code);
  int GetMaskPixelFormat() const { return maskPixelFormat_; }
  void SetMaskSequence(CtbImageSequence* sequence);
  CtbImageSequence* GetMaskSequence() const { return maskSequence_.get(); }

  // Overlay plane.
  bool OpenOverlay(const CtbString& file);
  bool CheckOverlaySize() const;
  bool SetOverlayMode(int mode);
  int GetOverlayMode() const { return overlayMode_; }
  void SetOverlayFieldMode(int mode);
  int GetOverlayFieldMode() const { return overlayFieldMode_; }
  void SetOverlayPixelFormat(int code);
  int GetOverlayPixelFormat() const { return overlayPixelFormat_; }
  const CtbString& GetOverlayFile() const { return overlayFile_; }
  CtbImageSequence* GetOverlaySequence() const { return overlaySequence_.get(); }
  CtbImage* GetOverlayImage();

  // Cube split.
  CtbShot* GetCubeShot();
  bool SplitCubicFaces();
  void ReleaseCubicFaces();
  // Base path of the six face files; empty when there are none.
  const CtbString& GetCubeFacesPath() const { return cubeFacesPath_; }

  // Other fields.
  void SetLevelCount(int count) { levelCount_ = count; }
  int GetLevelCount() const { return levelCount_; }
  void SetViewUp(int code) { viewUp_ = code; }
  int GetViewUp() const { return viewUp_; }
  void SetTfFlag(bool flag) { tfFlag_ = flag; }
  bool GetTfFlag() const { return tfFlag_; }
  // True while the wizard's grid of several rows holds the shot in one of its cells; false for a
  // new shot. Not stored in project files.
  void SetPlaced(bool placed) { placed_ = placed; }
  bool IsPlaced() const { return placed_; }
  void SetZ(double z) { z_ = z; }
  double GetZ() const { return z_; }
  void SetGroup(int group) { group_ = group; }
  int GetGroup() const { return group_; }
  void SetEqualizationFactor(float factor) { equalizationFactor_ = factor; }
  float GetEqualizationFactor() const { return equalizationFactor_; }
  void SetRowColumn(double row, double column) {
    row_ = row;
    column_ = column;
  }
  void GetRowColumn(double& row, double& column) const {
    row = row_;
    column = column_;
  }
  // Takes ownership of the table (null allowed) and deletes the one held before. A template so that
  // only callers that hand tables over need the table's definition.
  template <class Table = CtbIndexTableMap>
  void SetPairEqualizations(Table* table) {
    pairEqualizations_ = std::shared_ptr<CtbIndexTableMap>(table);
  }
  void SetPairEqualizations(std::nullptr_t) { pairEqualizations_.reset(); }
  CtbIndexTableMap* GetPairEqualizations() const { return pairEqualizations_.get(); }

  // Mask.
  CtbMask* GetMask() const { return mask_.get(); }
  bool HasMask() const { return mask_ && mask_->GetKind() == 0; }
  bool HasMaskOfKindOne() const { return mask_ && mask_->GetKind() == 1; }
  bool IsMaskEmptyAt(int frame) const { return mask_ && mask_->IsEmptyAt(frame); }
  // A new image owned by the caller; null without mask.
  CtbImage* GetMaskImage(int frame) const { return mask_ ? mask_->GetMaskImage(frame) : nullptr; }
  // A new contour mask of the image's size and depth.
  void CreateMask();
  // Takes ownership of the mask (null allowed).
  void SetMask(CtbMask* mask) { mask_.reset(mask); }

 private:
  // This shot, then its cube shot.
  template <class F>
  void ForEachOfChain(F&& f) {
    for (CtbShot* s = this; s != nullptr; s = s->cubeShot_.get()) f(*s);
  }
  void RemoveCubeFaceFiles();

  int kind_ = kPlane;
  CtbLeastSize openingSize_;
  CtbCamera camera_;
  int width_ = -1;
  int height_ = -1;
  int bitsPerChannel_ = 0;
  int firstFrame_ = -1;
  int lastFrame_ = -1;
  int frameStep_ = 1;
  CtbString imageFile_;
  CtbString imageName_;
  int imageFieldMode_ = 0;
  int imagePixelFormat_ = kDefaultPixelFormat;
  std::unique_ptr<CtbImageSequence> imageSequence_;
  std::unique_ptr<CtbShot> cubeShot_;
  // Base path of the face files inside cubeFacesFolder_, which was made for them alone.
  CtbString cubeFacesPath_;
  std::string cubeFacesFolder_;
  CtbString maskFile_;
  int maskFieldMode_ = 0;
  int maskPixelFormat_ = kDefaultPixelFormat;
  std::unique_ptr<CtbImageSequence> maskSequence_;
  int levelCount_ = 1;
  int viewUp_ = kUpright;
  double row_ = 0;
  double column_ = 0;
  bool tfFlag_ = true;
  bool placed_ = false;
  double z_ = 0;
  CtbString overlayFile_;
  int overlayFieldMode_ = 0;
  int overlayMode_ = 0;
  int overlayPixelFormat_ = kDefaultPixelFormat;
  std::unique_ptr<CtbImageSequence> overlaySequence_;
  int group_ = 0;
  std::shared_ptr<CtbIndexTableMap> pairEqualizations_;
  float equalizationFactor_ = 1.0f;
  std::unique_ptr<CtbMask> mask_;
};
