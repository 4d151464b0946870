/*
 * Joins the component kernels into one object and hands shot images and soft masks to the
 * stitching computations. The constructor binds the component bases to this object as their main
 * kernel and data server, after which calls shared by several bases are forwarded to the one that
 * answers them. Images and masks follow one pattern: look up the remembered cache id, make the
 * image again when it is gone, lock it and return it, and the matching release unlocks it. Contour
 * edits drop the masks they affect before they reach the shot kernel, so the next request builds
 * them from the new outlines.
 */
#include "app/kernel/CqlkKernel.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/CtbCacheManager.h"
#include "database/CtbContour.h"
#include "database/CtbDatabase.h"
#include "database/CtbMask.h"
#include "database/CtbPolygon2D.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "geometry/LensRemap.h"
#include "image/CtbImage.h"
#include "image/CtbPixelConversion.h"
#include "image/CtbPixelTypes.h"
#include "image/SoftMask.h"
#include "image/io/CtbImageSequence.h"
#include "kernel/CtbPreferencesKernel.h"
#include "publish/CmosQtMovieServices.h"

namespace {

// The feathering width of a soft mask, in pixels.
constexpr double kSoftMaskWidth = 20.0;
// Compared exactly, so a stitch without a calibrated lens must hold precisely this value; any
// other number is used as a lens.
constexpr double kNoCalibration = -1.0;

// The image corrected for a calibrated lens, as a new image; null when the image is not colour.
CtbImage* CorrectLens(const CtbImage& image, double lens) {
  if (image.GetPixelType() != kPixelColor) return nullptr;
  const auto& colour = static_cast<const CtbImageT<CtbColor>&>(image);
  // The clone supplies a target of the same size and type for the remapping, which reads from one
  // image and writes to the other. The caller owns the result.
  auto* corrected = static_cast<CtbImageT<CtbColor>*>(colour.Clone());
  if (!corrected) return nullptr;
  RemapLensColor(colour, lens, *corrected, true);
  return corrected;
}

}  // namespace

CqlkKernel::CqlkKernel(CtbPreferencesKernel& preferences)
    : CtbKernel(false), m_preferencesKernel(preferences), m_cache(&CtbCacheManager::Global()) {
  SetActionOwner(static_cast<CtbActionHandler*>(this));
  CtbKernel* main = this;
  CtbDataServer* server = this;
  preferences.Bind(main, server, &preferences);
  CtbKernel::Bind(main, server, &preferences);
  CtbProgressKernel::Bind(main, server, &preferences);
  CshotKernel::Bind(main, server, &preferences);
  CmosKernel::Bind(main, server, &preferences);
  CqtPrefsKernel::Bind(main, server, &preferences);
  CqlkQuiltorKernel::Bind(main, server, &preferences);
  // Built on the movie settings base of this object, so it must not be used once that base is
  // destroyed.
  m_movieServices = std::make_unique<CmosQtMovieServices>(static_cast<CqtPrefsKernel&>(*this));
  SetMovieServices(m_movieServices.get());
  SetKernels(this, this);
  InstallDatabaseHandlers();
  CtbKernel::GetDatabase()->SetCurrentFrame(0);
}

CqlkKernel::~CqlkKernel() {
  FlushImageCache();
  // The services object is a member and is destroyed before the base classes are, so the bases
  // must let go of the pointer here.
  SetMovieServices(nullptr);
  // The preferences kernel outlives the document: it must not keep reaching this server.
  if (m_preferencesKernel.GetServer() == static_cast<CtbDataServer*>(this)) m_preferencesKernel.SetServer(nullptr);
}

// --- Project ---

void CqlkKernel::NewProject() {
  // ResetProject fills the project with its default camera and stitch. The remembered ids go
  // afterwards, since a new shot that gets the id of an old one would otherwise be served the old
  // picture.
  ResetProject();
  InstallDatabaseHandlers();
  FlushImageCache();
}

void CqlkKernel::InstallDatabaseHandlers() {
  // The project reader makes shots, reports its messages and hands over each shot it read here.
  CtbDatabase* database = CtbKernel::GetDatabase();
  database->SetCreateShotHandler(static_cast<CtbKernel*>(this));
  database->SetDisplayMessageHandler(static_cast<CtbKernel*>(this));
  database->SetShotLoadedHandler(static_cast<CtbKernel*>(this));
}

void CqlkKernel::InitNewShot(CtbShot* shot) { CqlkQuiltorKernel::InitShotFieldModes(shot); }

void CqlkKernel::InitShotFieldModes(CtbShot* shot) { CqlkQuiltorKernel::InitShotFieldModes(shot); }

bool CqlkKernel::OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                              const CtbString& imageFile) {
  return CqlkQuiltorKernel::OnShotLoaded(shot, loadedPath, savedPath, imageFile);
}

// --- Progress ---

bool CqlkKernel::ContinueProcess() { return CtbProgressKernel::ContinueProcess(); }
void CqlkKernel::AddProgress(int n) { CtbProgressKernel::AddProgress(n); }
void CqlkKernel::BeginPhase(int n) { CtbProgressKernel::BeginPhase(n); }
bool CqlkKernel::UpdatePercent() { return CtbProgressKernel::UpdatePercent(); }

// --- Shot images ---

double CqlkKernel::CalibratedLens() const {
  const CtbStitch* stitch = GetSelectedStitch();
  return stitch ? stitch->calibrationValue : kNoCalibration;
}

double CqlkKernel::GetImageWorkingScale() const { return CmosKernel::GetWorkingScale(); }

bool CqlkKernel::IsDownscalingImages() const { return CmosKernel::GetWorkingScale() != 1.0; }

// One of the three reasons is enough. The answer can change when another stitch is selected or the
// working scale changes, and images already prepared are not rebuilt for it: FlushImageCache is
// what drops them.
bool CqlkKernel::NeedsPreparedImages() const {
  return CalibratedLens() != kNoCalibration || IsDownscalingImages() || IsReducingWorkingSize();
}

bool CqlkKernel::IsShotImageReady(int shotId, int) {
  // With preparation on, the shot's own cached frame does not count as ready, because the prepared
  // version would still have to be made. A remembered id whose image was evicted gives false too.
  if (NeedsPreparedImages()) {
    const auto entry = m_preparedImages.find(shotId);
    return entry != m_preparedImages.end() && m_cache->GetObject(entry->second) != nullptr;
  }
  CtbShot* shot = CtbKernel::GetDatabase()->GetShot(shotId);
  if (!shot || !shot->GetImageSequence()) return false;
  CtbImageSequence* sequence = shot->GetImageSequence();
  return sequence->IsImageCached(sequence->GetFirstFrame());
}

// Returns the image the computations work on, or null without a shot or usable frame. A prepared
// image still in the cache is returned at once; otherwise the frame is reduced if needed, then
// lens corrected, and stored when preparation is on. Without preparation the frame itself is
// returned. Whatever the cache knows comes back locked, so each successful call needs one
// ReleaseShotImage.
CtbImage* CqlkKernel::AcquireShotImage(int shotId, int) {
  CtbShot* shot = CtbKernel::GetDatabase()->GetShot(shotId);
  const bool prepare = NeedsPreparedImages();
  if (prepare) {
    const auto entry = m_preparedImages.find(shotId);
    if (entry != m_preparedImages.end()) {
      if (auto* cached = dynamic_cast<CtbImage*>(m_cache->GetObject(entry->second))) {
        m_cache->Lock(entry->second);
        return cached;
      }
      // The image behind this id was evicted, so the entry is dropped and a new one is recorded
      // further down.
      m_preparedImages.erase(entry);
    }
  }
  if (!shot) return nullptr;

  CtbImage* image = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_imageMutex);
    CtbImage* frame = shot->GetImage(CtbShot::kFirstFrame);
    // A missing image, or one without pixels, is no image: no working size is taken from it.
    if (!frame || frame->GetWidth() <= 0 || frame->GetHeight() <= 0) return nullptr;
    const int w = frame->GetWidth(), h = frame->GetHeight();
    std::unique_ptr<CtbImage> resampled;
    if (IsReducingWorkingSize()) {
      // The working size of the photo itself, which the shot may keep it at already.
      CtbImageSequence* sequence = shot->GetImageSequence();
      int rw = 0, rh = 0;
      WorkingSize(sequence->GetWidth(), sequence->GetHeight(), rw, rh);
      // When the sequence already keeps its photo at the working size, frame and target agree and
      // a second resampling would only cost sharpness.
      const bool kept = sequence->IsReduced() && rw == w && rh == h;
      if (rw > 0 && rh > 0 && !kept) resampled.reset(frame->Resample(rw, rh));
    } else if (IsDownscalingImages()) {
      // The scale is a divisor: 2 turns a 4000 x 3000 frame into 2000 x 1500. A side that would
      // fall to zero leaves the frame at its own size.
      const double k = GetImageWorkingScale();
      if (int(w / k) > 0 && int(h / k) > 0) resampled.reset(frame->Resample(int(w / k), int(h / k)));
    }
    image = resampled ? resampled.get() : frame;
    const double lens = CalibratedLens();
    if (lens != kNoCalibration) {
      if (CtbImage* corrected = CorrectLens(*image, lens)) {
        // Frees the reduced image, if there was one, so this must follow the correction that read
        // from it. An image that is not colour goes on uncorrected.
        resampled.reset(corrected);
        image = corrected;
      }
    }
    if (prepare) {
      // A prepared image is a new image of its own, even when nothing had to change.
      if (!resampled) resampled.reset(frame->Clone());
      // Ownership passes from the local pointer to the cache here; keeping both would delete the
      // image twice.
      image = resampled.release();
      m_preparedImages[shotId] = m_cache->Add(image);
    }
  }
  // Serves both paths: a prepared image was added just above, while a plain frame has the id its
  // sequence gave it.
  const int id = m_cache->FindId(image);
  if (id >= 0) m_cache->Lock(id);
  return image;
}

void CqlkKernel::AcquireShotOverlay(int, CtbImage*& overlay) { overlay = nullptr; }

int CqlkKernel::QueryShotImage(int, int, int) { return 0; }

void CqlkKernel::ReleaseCached(CtbImage* image) {
  if (!image) return;
  const int id = m_cache->FindId(image);
  // The lock test makes the release of an image that is not locked do nothing, as does null or an
  // image the cache does not know.
  if (id >= 0 && m_cache->IsLocked(id)) m_cache->Unlock(image);
}

void CqlkKernel::ReleaseShotImage(CtbImage* image) { ReleaseCached(image); }

void CqlkKernel::ReleaseShotMask(CtbImage* mask) { ReleaseCached(mask); }

// Returns the shot's feathered mask, locked, or null when the shot has no mask or an empty one.
// The mask image is converted to 8-bit grey, softened along the outlines of its contours and kept
// under the shot's id until an edit or a flush forgets it.
CtbImage* CqlkKernel::AcquireShotMask(int shotId, int) {
  const auto entry = m_softMasks.find(shotId);
  if (entry != m_softMasks.end()) {
    if (auto* cached = dynamic_cast<CtbImage*>(m_cache->GetObject(entry->second))) {
      m_cache->Lock(entry->second);
      return cached;
    }
    m_softMasks.erase(entry);
  }
  CtbShot* shot = CtbKernel::GetDatabase()->GetShot(shotId);
  if (!shot || !shot->GetMask() || shot->IsMaskEmptyAt(0)) return nullptr;
  CtbImage* mask = shot->GetMaskImage(0);
  if (!mask) return nullptr;
  if (mask->GetPixelType() != kPixelGray8 && !ConvertPixelType(&mask, kPixelGray8)) {
    // The mask image belongs to this method until it is added to the cache, so a failed conversion
    // has to free it.
    delete mask;
    return nullptr;
  }
  MaskContourList outlines;
  if (auto* contours = dynamic_cast<CtbMaskContour*>(shot->GetMask())) {
    for (const auto& [key, contour] : contours->GetContours(0)) {
      auto* polygon = dynamic_cast<CtbPolygon2D*>(contour);
      if (!polygon || contour->GetContourType() != 0 || polygon->GetNodeCount() == 0) continue;
      MaskContour outline;
      for (int i = 0; i < polygon->GetNodeCount(); ++i)
        outline.emplace_back(int32_t(polygon->GetNode(i).x), int32_t(polygon->GetNode(i).y));
      // Repeats the first node to close the outline: a triangle with nodes a, b, c is passed on as
      // a, b, c, a.
      outline.push_back(outline.front());
      outlines.push_back(std::move(outline));
    }
  }
  BuildSoftMask(static_cast<CtbImageT<CtbGrayT<unsigned char>>&>(*mask), kSoftMaskWidth, outlines);
  const int id = m_cache->Add(mask);
  m_softMasks[shotId] = id;
  m_cache->Lock(id);
  return mask;
}

void CqlkKernel::ForgetShotMask(int shotId) {
  const auto entry = m_softMasks.find(shotId);
  if (entry == m_softMasks.end()) return;
  m_cache->Remove(entry->second);
  m_softMasks.erase(entry);
}

void CqlkKernel::ForgetSelectedShotMasks() {
  std::vector<int> ids;
  for (CtbDequeIterator<int> selection = CtbKernel::GetDatabase()->GetSelection(kElementKindShot); !selection.IsDone();
       selection.Next())
    ids.push_back(selection.Current());
  for (int id : ids) ForgetShotMask(id);
}

void CqlkKernel::ForgetContourMasks(int contourId) {
  ForgetSelectedShotMasks();
  CtbDatabase* database = GetDatabase();
  // The shots are collected first because ForgetShotMask erases from m_softMasks, which would
  // invalidate the iterator of the loop below.
  std::vector<int> listing;
  for (const auto& [shotId, cacheId] : m_softMasks) {
    CtbShot* shot = database != nullptr ? database->GetShot(shotId) : nullptr;
    const auto* mask = shot != nullptr ? dynamic_cast<const CtbMaskContour*>(shot->GetMask()) : nullptr;
    if (mask == nullptr) continue;
    for (const auto& [frame, contours] : mask->GetFrameMap())
      if (contours.count(contourId) != 0) {
        listing.push_back(shotId);
        break;
      }
  }
  for (int shotId : listing) ForgetShotMask(shotId);
}

void CqlkKernel::ReplaceContours(const CshotKernel::ContourMap& contours) {
  // The masks are found through the contours the shots list now, so the search comes before the
  // shot kernel changes them.
  for (const auto& [id, contour] : contours) ForgetContourMasks(id);
  CshotKernel::ReplaceContours(contours);
}

void CqlkKernel::SetContourNodes(int id, const CshotKernel::PointMap& points) {
  ForgetContourMasks(id);
  CshotKernel::SetContourNodes(id, points);
}

int CqlkKernel::InsertContourNode(int id, const CshotKernel::NodeIterator& before, const CtbVect2<double>& point) {
  ForgetContourMasks(id);
  return CshotKernel::InsertContourNode(id, before, point);
}

CtbPolygon2D* CqlkKernel::DeleteContourNodes(int id, const CshotKernel::IteratorList& nodes) {
  ForgetContourMasks(id);
  return CshotKernel::DeleteContourNodes(id, nodes);
}

int CqlkKernel::PostCreateContour(int shotId, int frame, CtbPolygon2D* polygon) {
  ForgetSelectedShotMasks();
  return CshotKernel::PostCreateContour(shotId, frame, polygon);
}

int CqlkKernel::CreateShotContour(int shotId, int frame, CtbPolygon2D* polygon) {
  // Forgets the mask of the named shot alone and then calls the shot kernel directly, where
  // PostCreateContour goes by the selection.
  ForgetShotMask(shotId);
  return CshotKernel::PostCreateContour(shotId, frame, polygon);
}

int CqlkKernel::RemoveShotContours(int shotId, int frame, const std::set<int>& contourIds) {
  return PostRemoveContours(shotId, frame, contourIds);
}

int CqlkKernel::PostRemoveContours(int shotId, int frame, const std::set<int>& contourIds) {
  ForgetShotMask(shotId);
  return CshotKernel::PostRemoveContours(shotId, frame, contourIds);
}

void CqlkKernel::FlushImageCache() {
  // The entries are removed by id before the general flush, and both maps are emptied so that no
  // id outlives its image.
  for (const auto& [shot, id] : m_preparedImages) m_cache->Remove(id);
  m_preparedImages.clear();
  for (const auto& [shot, id] : m_softMasks) m_cache->Remove(id);
  m_softMasks.clear();
  m_cache->Flush();
}

CtbImage* CqlkKernel::GetShotImage(int shotId, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  CtbShot* shot = CtbKernel::GetDatabase()->GetShot(shotId);
  if (!shot) return nullptr;
  CtbImage* image = shot->GetImage(CtbShot::kFirstFrame);
  if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0) return nullptr;
  const double lens = CalibratedLens();
  if (lens == kNoCalibration) return image->Resample(width, height);
  // The larger ratio makes the scaled image cover the requested size with its proportions kept, so
  // the lens is corrected on an undistorted picture. For 4000 x 3000 asked for at 400 x 200, e is
  // 0.1: the image is corrected at 400 x 300 and then resampled to 400 x 200.
  const double e = std::max(double(width) / image->GetWidth(), double(height) / image->GetHeight());
  std::unique_ptr<CtbImage> scaled(
      image->Resample(std::max(1, int(image->GetWidth() * e)), std::max(1, int(image->GetHeight() * e))));
  if (!scaled) return nullptr;
  std::unique_ptr<CtbImage> corrected(CorrectLens(*scaled, lens));
  const CtbImage& source = corrected ? *corrected : *scaled;
  return source.Resample(width, height);
}
