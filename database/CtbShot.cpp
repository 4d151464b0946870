/*
 * Opens a shot's image and overlay sequences, and turns a sphere or cylinder image into six face
 * files that a nested cube shot reads back. Image field mode and pixel format are passed down from
 * the shot to its cube shot, while mask and overlay settings stay with the shot itself. Settings
 * made before an open go into the new sequence; later ones are forwarded to the sequence already
 * held. Face files live no longer than the cube shot: opening another image, resetting or
 * destroying the shot removes both.
 */
#include "database/CtbShot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/CtbPath.h"
#include "geometry/CtbCameraParameters.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "image/io/CtbImageSequence.h"
#include "image/io/CtbTiffSaver.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatFiles.h"
#include "stitch/CtbPanoramaConversion.h"

namespace {

// The face files, in the order they are written and removed; the cube shot's sequence reads them
// through the pattern below, frames 0 to 5 being front, left, back, right, up, down.
struct FaceFile {
  const char* suffix;
  CubeFaceIndex face;
};
constexpr std::array<FaceFile, 6> kFaceFiles{{{"_b.tif", kCubeBack},
                                              {"_d.tif", kCubeBottom},
                                              {"_f.tif", kCubeFront},
                                              {"_l.tif", kCubeLeft},
                                              {"_r.tif", kCubeRight},
                                              {"_u.tif", kCubeTop}}};
// Each letter in the brackets needs its suffix in kFaceFiles, otherwise the sequence would ask for
// a face that was never written.
constexpr const char* kFaceSequencePattern = "_[flbrud].tif";
constexpr const char* kFaceFolderPrefix = "tb";
constexpr const char* kFaceBaseName = "faces";

}  // namespace

CtbShot::CtbShot() { SetDefaults(); }

CtbShot::~CtbShot() { ReleaseCubicFaces(); }

int CtbShot::PixelFormatMask(int code) {
  // Codes 0 to 5 are single bits, 1 shifted left by the code; the later ones are unions. Code 6
  // gives 9 = 1 + 8, which accepts what codes 0 and 3 accept. kDefaultPixelFormat, 10, has no case
  // and so gets 3 = 1 + 2.
  switch (code) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    case 4: return 16;
    case 5: return 32;
    case 6: return 9;
    case 7: return 18;
    case 8: return 36;
    case 9: return 27;
    case 11: return 7;
    case 12: return 24;
    case 13: return 56;
    case 14: return 63;
    default: return 3;
  }
}

void CtbShot::SetDefaults() {
  ReleaseCubicFaces();
  kind_ = kPlane;
  width_ = -1;
  height_ = -1;
  bitsPerChannel_ = 0;
  firstFrame_ = -1;
  lastFrame_ = -1;
  frameStep_ = 1;
  imageFile_ = CtbString();
  imageName_ = CtbString();
  imageFieldMode_ = 0;
  imagePixelFormat_ = kDefaultPixelFormat;
  imageSequence_.reset();
  maskFile_ = CtbString();
  maskFieldMode_ = 0;
  maskPixelFormat_ = kDefaultPixelFormat;
  maskSequence_.reset();
  levelCount_ = 1;
  viewUp_ = kUpright;
  row_ = 0;
  column_ = 0;
  tfFlag_ = true;
  z_ = 0;
  overlayFile_ = CtbString();
  overlayFieldMode_ = 0;
  overlayMode_ = 0;
  overlayPixelFormat_ = kDefaultPixelFormat;
  overlaySequence_.reset();
  group_ = 0;
  pairEqualizations_.reset();
  equalizationFactor_ = 1.0f;
  mask_.reset();
}

bool CtbShot::OpenImageSequence(const CtbString& pattern, int kind, int first, int last, int step) {
  // The faces were cut from the previous image, so they go before the new one is opened, even if
  // that then fails.
  ReleaseCubicFaces();
  imageSequence_.reset();
  kind_ = kind;
  firstFrame_ = first;
  lastFrame_ = last;
  frameStep_ = step;
  imageFile_ = pattern;
  // A name already set survives, so opening another file does not rename the image.
  if (imageName_.IsEmpty()) imageName_ = CtbPath::GetFileName(pattern);

  auto sequence = std::make_unique<CtbImageSequence>(imageFile_, first, last, step, imageFieldMode_,
                                                     PixelFormatMask(imagePixelFormat_), openingSize_);
  // On failure the file, kind and range stay recorded, but the shot has no image sequence and its
  // size and depth keep their earlier values.
  if (sequence->GetWidth() == 0 || sequence->GetHeight() == 0) return false;
  // A sequence whose first frame cannot be delivered is no image plane: it is dropped.
  CtbImage* firstImage = sequence->GetImage(sequence->GetFirstFrame());
  if (firstImage == nullptr) return false;
  width_ = sequence->GetWidth();
  height_ = sequence->GetHeight();
  bitsPerChannel_ = firstImage->GetBitsPerChannel();
  // Stored only after both checks, so a held sequence has delivered its first frame at least once.
  imageSequence_ = std::move(sequence);
  return true;
}

void CtbShot::SetFrameRange(int first, int last, int step) {
  firstFrame_ = first;
  lastFrame_ = last;
  frameStep_ = step;
}

void CtbShot::SetImageSize(int width, int height) {
  width_ = width;
  height_ = height;
}

void CtbShot::SetImageFieldMode(int mode) {
  // Faces already split must follow the same mode, hence the walk over the chain.
  ForEachOfChain([mode](CtbShot& s) {
    s.imageFieldMode_ = mode;
    if (s.imageSequence_) s.imageSequence_->SetFieldMode(mode);
  });
}

void CtbShot::SetImagePixelFormat(int code) {
  ForEachOfChain([code](CtbShot& s) {
    s.imagePixelFormat_ = code;
    if (s.imageSequence_) s.imageSequence_->SetPixelTypes(PixelFormatMask(code));
  });
}

CtbImage* CtbShot::GetImage(int frame) {
  if (!imageSequence_) return nullptr;
  return imageSequence_->GetImage(frame == kFirstFrame ? imageSequence_->GetFirstFrame() : frame);
}

int CtbShot::GetImageFrameCount() const {
  if (lastFrame_ < firstFrame_ || frameStep_ <= 0) return 0;
  // Frames 0 to 10 in steps of 3 give 10 / 3 + 1 = 4: frames 0, 3, 6 and 9. The subtraction is
  // done in 64 bits because the distance between two ints may not fit an int.
  return static_cast<int>((static_cast<int64_t>(lastFrame_) - firstFrame_) / frameStep_ + 1);
}

void CtbShot::CreateFrames() {
  ForEachOfChain([](CtbShot& s) {
    // Counted in 64 bits: a last frame of INT_MAX must not wrap round.
    const int64_t last = std::min<int64_t>(s.lastFrame_, int64_t{s.firstFrame_} + kMaxCameraFrames - 1);
    // Each frame number gets a record whatever the frame step is: 0 to 10 in steps of 5 makes 11
    // records, not 3.
    for (int64_t frame = s.firstFrame_; frame <= last; ++frame) {
      s.camera_.SetFrame(static_cast<int>(frame), CtbCameraParameters());
    }
  });
}

void CtbShot::SetMaskFieldMode(int mode) {
  maskFieldMode_ = mode;
  if (maskSequence_) maskSequence_->SetFieldMode(mode);
}

void CtbShot::SetMaskPixelFormat(int code) {
  maskPixelFormat_ = code;
  if (maskSequence_) maskSequence_->SetPixelTypes(PixelFormatMask(code));
}

// The shot becomes the owner, so the caller must not delete the sequence afterwards.
void CtbShot::SetMaskSequence(CtbImageSequence* sequence) { maskSequence_.reset(sequence); }

bool CtbShot::OpenOverlay(const CtbString& file) {
  overlayFile_ = file;
  overlaySequence_ = std::make_unique<CtbImageSequence>(file, 0, 0, 1, overlayFieldMode_,
                                                        PixelFormatMask(overlayPixelFormat_));
  // The size check reads overlaySequence_, so the sequence has to be stored first and dropped
  // again on a mismatch. The file name stays recorded either way.
  if (!overlaySequence_->IsOpen() || !CheckOverlaySize()) {
    overlaySequence_.reset();
    return false;
  }
  return true;
}

bool CtbShot::CheckOverlaySize() const {
  // Only mode 1 demands equal sizes, and with either sequence absent there is nothing to compare,
  // so the check passes.
  if (overlayMode_ != 1 || !imageSequence_ || !overlaySequence_) return true;
  return overlaySequence_->GetWidth() == width_ && overlaySequence_->GetHeight() == height_;
}

bool CtbShot::SetOverlayMode(int mode) {
  const int previous = overlayMode_;
  // CheckOverlaySize reads the member, so the new mode is set on trial and put back if the sizes
  // do not fit.
  overlayMode_ = mode;
  if (CheckOverlaySize()) return true;
  overlayMode_ = previous;
  return false;
}

void CtbShot::SetOverlayFieldMode(int mode) {
  overlayFieldMode_ = mode;
  if (overlaySequence_) overlaySequence_->SetFieldMode(mode);
}

void CtbShot::SetOverlayPixelFormat(int code) {
  overlayPixelFormat_ = code;
  if (overlaySequence_) overlaySequence_->SetPixelTypes(PixelFormatMask(code));
}

CtbImage* CtbShot::GetOverlayImage() {
  if (!overlaySequence_) return nullptr;
  return overlaySequence_->GetImage(overlaySequence_->GetFirstFrame());
}

// Takes the size and depth held at this moment, so the image has to be opened first; a newly built
// shot would give -1 by -1 and 0 bits. An earlier mask is replaced.
void CtbShot::CreateMask() { mask_ = std::make_unique<CtbMaskContour>(width_, height_, bitsPerChannel_); }

// The result belongs to this shot and must not be kept across a new open, split or reset. The
// first call for a panorama does the costly split; later calls reuse it.
CtbShot* CtbShot::GetCubeShot() {
  switch (kind_) {
    case kCubeFaces:
      return this;
    case kSphere:
    case kCylinder:
      if (!cubeShot_) {
        if (!imageSequence_ || !SplitCubicFaces()) return nullptr;
        return cubeShot_.get();
      } else {
        // The panorama's camera may have changed since the split, so its first-frame parameters
        // are copied again. The principal point is then put back at the face centre, as the
        // panorama's own does not apply to a face.
        CtbCameraParameters parameters;
        if (camera_.GetParameters(parameters, CtbCamera::kFirstFrame)) {
          CtbCamera& cubeCamera = cubeShot_->camera_;
          cubeCamera.SetParameters(parameters, CtbCamera::kFirstFrame);
          cubeCamera.SetPrincipalPoint(cubeShot_->width_ / 2, cubeShot_->height_ / 2, CtbCamera::kFirstFrame);
        }
        return cubeShot_.get();
      }
    default:
      return nullptr;
  }
}

bool CtbShot::SplitCubicFaces() {
  if (!imageSequence_) return false;
  CtbImage* frame = imageSequence_->GetImage(imageSequence_->GetFirstFrame());
  if (frame == nullptr) return false;

  CtbCubeFaceImages faces;
  {
    // Owns the colour copy while colour points into it; a frame that is already colour is used
    // directly. The copy is freed at the end of this block, before the files are written.
    std::unique_ptr<CtbColorImage> converted;
    const CtbColorImage* colour = nullptr;
    if (frame->GetPixelType() == kPixelColor) {
      colour = static_cast<const CtbColorImage*>(frame);
    } else {
      converted = std::make_unique<CtbColorImage>(*frame);
      colour = converted.get();
    }
    const bool converted_ok = kind_ == kCylinder ? CylinderToCubeFaces(*colour, faces, false, false)
                                                 : EquirectToCubeFaces(*colour, faces, false);
    if (!converted_ok) return false;
  }
  // Up to this point a failure leaves an earlier cube shot and its files in place; after this loop
  // they are released for the new split.
  for (const auto& face : faces) {
    if (!face) return false;
  }

  // A folder of our own for the six files, so that no other process can place or read them.
  ReleaseCubicFaces();
  const std::optional<std::string> folder = plat::MakeTempFolder(plat::TempFolder(), kFaceFolderPrefix);
  if (!folder) return false;
  // Folder and path are recorded before any file is written, so ReleaseCubicFaces can clear up
  // after a partial save.
  cubeFacesFolder_ = *folder;
  cubeFacesPath_ = CtbString(*folder + "/" + kFaceBaseName);

  const std::string base = cubeFacesPath_.ToStdString();
  bool saved = true;
  for (const FaceFile& file : kFaceFiles) {
    CtbTIFFSaver saver;
    if (!saver.Save(faces[file.face].get(), base + file.suffix)) saved = false;
  }

  if (saved) {
    cubeShot_ = std::make_unique<CtbShot>();
    // Both settings come before the open, which hands them to the sequence it builds.
    cubeShot_->SetImageFieldMode(imageFieldMode_);
    cubeShot_->SetImagePixelFormat(imagePixelFormat_);
    saved = cubeShot_->OpenImageSequence(CtbString(base + kFaceSequencePattern), kCubeFaces, 0, 5, 1);
  }
  if (saved) {
    // Uses the range 0 to 5 set by the open, giving each face a camera record before the first one
    // is filled in.
    cubeShot_->CreateFrames();
    CtbCameraParameters parameters;
    camera_.GetParameters(parameters, CtbCamera::kFirstFrame);
    // A cube face spans 90 degrees, so the focal length is half its edge: 500 for a face of 1000
    // pixels. The centre is an integer division, so an edge of 1001 also gives 500.
    parameters.focal = cubeShot_->height_ * 0.5;
    parameters.principalX = cubeShot_->width_ / 2;
    parameters.principalY = cubeShot_->height_ / 2;
    cubeShot_->camera_.SetParameters(parameters, CtbCamera::kFirstFrame);
  } else {
    ReleaseCubicFaces();
  }
  return saved;
}

void CtbShot::ReleaseCubicFaces() {
  // The cube shot goes first, so its sequence is gone before the files it reads are deleted.
  cubeShot_.reset();
  RemoveCubeFaceFiles();
}

void CtbShot::RemoveCubeFaceFiles() {
  if (!cubeFacesPath_.IsEmpty()) {
    const std::string base = cubeFacesPath_.ToStdString();
    std::error_code ignored;
    // The error code overload keeps a missing or locked file from throwing, which matters because
    // the destructor comes through here.
    for (const FaceFile& file : kFaceFiles) std::filesystem::remove(base + file.suffix, ignored);
    cubeFacesPath_ = CtbString();
  }
  // The folder follows its files, since a folder that still holds something is not removed.
  // Clearing both members makes a second call do nothing.
  if (!cubeFacesFolder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(cubeFacesFolder_, ignored);  // only when empty: nothing else is touched
    cubeFacesFolder_.clear();
  }
}
