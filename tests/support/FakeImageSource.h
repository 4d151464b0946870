#pragma once
// A shot-image supplier for tests of the stitching engine: in-memory images, overlays and masks by
// shot id. It counts every acquire and release, checks that only what it handed out comes back, and
// can be told to answer null for a shot, so tests see that the engine gives back every image on
// every path and copes with a shot that cannot be had.
#include <map>
#include <memory>
#include <set>

#include "image/CtbImage.h"
#include "stitch/CtbComputationImage_Itf.h"

namespace testsupport {

class FakeImageSource : public virtual CtbComputationImage_Itf {
public:
  // The supplier owns what it is given.
  void SetShotImage(int shot, std::unique_ptr<CtbImage> image) { images_[shot] = std::move(image); }
  void SetShotOverlay(int shot, std::unique_ptr<CtbImage> overlay) { overlays_[shot] = std::move(overlay); }
  void SetShotMask(int shot, std::unique_ptr<CtbImage> mask) { masks_[shot] = std::move(mask); }
  // The shot's image, overlay and mask are answered as null from now on (it stays stored).
  void FailShot(int shot) { failing_.insert(shot); }
  void SetNotReady(int shot) { notReady_.insert(shot); }

  bool IsShotImageReady(int shot, int reserved) override {
    ++readyQuestions;
    if (reserved != 0) ++nonZeroReserved;
    return notReady_.count(shot) == 0;
  }
  CtbImage* AcquireShotImage(int shot, int reserved) override {
    ++imageAcquires;
    if (reserved != 0) ++nonZeroReserved;
    return HandOut(images_, shot);
  }
  void AcquireShotOverlay(int shot, CtbImage*& overlay) override {
    ++overlayAcquires;
    overlay = HandOut(overlays_, shot);
  }
  int QueryShotImage(int, int, int) override { return 0; }
  void ReleaseShotImage(CtbImage* image) override {
    ++imageReleases;
    TakeBack(image);
  }
  CtbImage* AcquireShotMask(int shot, int reserved) override {
    ++maskAcquires;
    if (reserved != 0) ++nonZeroReserved;
    return HandOut(masks_, shot);
  }
  void ReleaseShotMask(CtbImage* mask) override {
    ++maskReleases;
    TakeBack(mask);
  }

  // Images handed out and not yet given back (null answers are not counted).
  int Outstanding() const { return int(outstanding_.size()); }

  int readyQuestions = 0;
  int imageAcquires = 0;
  int overlayAcquires = 0;
  int maskAcquires = 0;
  int imageReleases = 0;  // overlays come back through ReleaseShotImage too
  int maskReleases = 0;
  int nonZeroReserved = 0;    // calls that passed a reserved argument other than 0
  int unknownReleases = 0;    // releases of an image that was not out (double release, foreign image)

private:
  using Store = std::map<int, std::unique_ptr<CtbImage>>;

  CtbImage* HandOut(Store& store, int shot) {
    if (failing_.count(shot)) return nullptr;
    auto it = store.find(shot);
    if (it == store.end() || !it->second) return nullptr;
    outstanding_.insert(it->second.get());
    return it->second.get();
  }
  void TakeBack(CtbImage* image) {
    if (!image) return;
    auto it = outstanding_.find(image);
    if (it == outstanding_.end()) ++unknownReleases;
    else outstanding_.erase(it);  // one hand-out per release: the same image may be out twice
  }

  Store images_, overlays_, masks_;
  std::set<int> failing_, notReady_;
  std::multiset<const CtbImage*> outstanding_;
};

}  // namespace testsupport
