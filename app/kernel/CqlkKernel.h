#pragma once
// The application kernel: one object that joins the data server and every kernel component of the
// panorama engine (the main kernel, progress, movie settings, shots, the mosaic kernel with the
// stitching computations, the wizard's own component) into the one kernel the wizard works with.
//
// Beyond the composition it supplies the stitching computations with shot images and soft masks.
// While images must be prepared (a calibrated lens, a stitch working on reduced images, or shots
// recorded at the working size), each shot's prepared image is made once and kept in the global
// memory-budgeted cache, where an acquired image stays locked until its release; otherwise the
// computations see the very frame the shot's image sequence keeps in the cache. The cache owns
// every image; the kernel only remembers cache ids, and an id whose image was evicted is noticed at
// the next look-up and the image made again.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "app/kernel/CqlkQuiltorKernel.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbProgressKernel.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CshotKernel.h"
#include "publish/CqtPrefsKernel.h"

class CmosQtMovieServices;
class CtbCacheManager;
class CtbImage;
class CtbPolygon2D;
class CtbPreferencesKernel;

class CqlkKernel : public CtbDataServer,
                   public CtbKernel,
                   public CtbProgressKernel,
                   public CqtPrefsKernel,
                   public CshotKernel,
                   public CmosKernel,
                   public CqlkQuiltorKernel {
 public:
  explicit CqlkKernel(CtbPreferencesKernel& preferences);
  ~CqlkKernel() override;
  CqlkKernel(const CqlkKernel&) = delete;
  CqlkKernel& operator=(const CqlkKernel&) = delete;

  // A new image of exactly width x height made from the shot's image (lens corrected when the
  // selected stitch has a calibrated lens), owned by the caller; null without such a shot or image.
  virtual CtbImage* GetShotImage(int shotId, int width, int height);

  // The project.
  void NewProject() override;
  bool LoadProject(const CtbString& path) override { return CqlkQuiltorKernel::LoadProject(path); }
  void InitNewShot(CtbShot* shot) override;
  void InitShotFieldModes(CtbShot* shot) override;
  // Each shot a project file brings: its picture found, its equalisation and mask set up. The one
  // shot-loaded handler of the main and the wizard kernels, which share it.
  bool OnShotLoaded(CtbShot* shot, const CtbString& loadedPath, const CtbString& savedPath,
                    const CtbString& imageFile) override;

  // Forgets every prepared image and soft mask and flushes the cache.
  void FlushImageCache() override;
  // Renders keep 16 bits a channel when the photographs have them.
  bool UseSixteenBitOutput() override { return Uses16BitImages(); }
  void ForgetShotMask(int shotId);
  void ForgetSelectedShotMasks();
  // The selected shots' masks and those of every shot whose mask lists the contour.
  void ForgetContourMasks(int contourId);
  // The shot kernel's contour edits, each after forgetting the soft masks it makes stale.
  int PostCreateContour(int shotId, int frame, CtbPolygon2D* polygon);
  int PostRemoveContours(int shotId, int frame, const std::set<int>& contourIds);
  // Every change of a mask contour's nodes (a drag of contours or of nodes at each of its steps,
  // an added or deleted node, and their undo and redo) forgets the soft masks of the shots whose
  // masks list the contour, and those of the selected shots.
  void ReplaceContours(const CshotKernel::ContourMap& contours) override;
  void SetContourNodes(int id, const CshotKernel::PointMap& points) override;
  int InsertContourNode(int id, const CshotKernel::NodeIterator& before, const CtbVect2<double>& point) override;
  CtbPolygon2D* DeleteContourNodes(int id, const CshotKernel::IteratorList& nodes) override;

  // The computations' progress, reported to the progress kernel.
  bool ContinueProcess() override;
  void AddProgress(int n) override;
  void BeginPhase(int n) override;
  bool UpdatePercent() override;

  // The computations' shot images.
  bool IsShotImageReady(int shotId, int reserved) override;
  CtbImage* AcquireShotImage(int shotId, int reserved) override;
  void AcquireShotOverlay(int shotId, CtbImage*& overlay) override;
  int QueryShotImage(int shotId, int what, int reserved) override;
  void ReleaseShotImage(CtbImage* image) override;
  CtbImage* AcquireShotMask(int shotId, int reserved) override;
  void ReleaseShotMask(CtbImage* mask) override;

  // Whether the images handed to the computations are made for them rather than the shots' own.
  bool NeedsPreparedImages() const;
  // The working scale by which a stitch reduces the images it works on, and whether it does now.
  double GetImageWorkingScale() const;
  bool IsDownscalingImages() const;

  // The wizard's answers where the mosaic kernel has operations of the same names.
  using CqlkQuiltorKernel::GetSelectedStitch;
  using CqlkQuiltorKernel::IsSpecialMode;

  // The data server's and the main kernel's names, for callers that hold the whole kernel.
  CtbDataServer& Server() { return *this; }
  CtbKernel& Main() { return *this; }
  CtbDatabase* GetDatabase() { return CtbKernel::GetDatabase(); }

  size_t GetPreparedImageCount() const { return m_preparedImages.size(); }
  size_t GetSoftMaskCount() const { return m_softMasks.size(); }

 protected:
  void InstallDatabaseHandlers() override;
  int CreateShotContour(int shotId, int frame, CtbPolygon2D* polygon) override;
  int RemoveShotContours(int shotId, int frame, const std::set<int>& contourIds) override;

 private:
  void ReleaseCached(CtbImage* image);
  // The calibrated lens of the selected stitch, or -1.0.
  double CalibratedLens() const;

  CtbPreferencesKernel& m_preferencesKernel;
  std::unique_ptr<CmosQtMovieServices> m_movieServices;
  CtbCacheManager* m_cache;
  std::map<int32_t, int32_t> m_preparedImages;
  std::map<int32_t, int32_t> m_softMasks;
  std::mutex m_imageMutex;
};
