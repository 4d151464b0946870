#pragma once
// The working set of one stitching command: the shots that take part, keyed by id in ascending
// order, each with its image size, the few shot properties the computation reads, its current
// camera, its group and its links to the other shots.
//
// The mosaic knows nothing of the project: the kernel fills a fresh one from a stitch, hands it to a
// computation and copies cameras, groups, links and pair equalizations back afterwards.
//
// Links are symmetric: Link and Unlink always write both directions, and an entry, once made, is only
// dropped when its partner leaves the mosaic. Group 0 means "not stitched"; shots that a computation
// joined into one connected set share a positive group number.
//
// Per-shot accessors require the id to be present (callers ask HasShot or IsStitched first). Asked
// about an absent id they never add an entry: readers answer a neutral value and writers do nothing.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "geometry/CtbCameraParameters.h"
#include "stitch/CtbIndexTable.h"

class CtbMosaic {
public:
  class CtbMosaicShot {
  public:
    CtbMosaicShot(double width, double height, int overlayMode, int group, const CtbIndexTableMap* pairEqualizations,
                  float equalizationFactor, int pyramidLevels, const CtbCameraParameters& camera);
    CtbMosaicShot(const CtbMosaicShot&) = delete;
    CtbMosaicShot& operator=(const CtbMosaicShot&) = delete;
    virtual ~CtbMosaicShot() = default;

    double width;
    double height;
    int overlayMode;          // 0 none, 1 overlay of the image's size, 2 and 3 further modes
    int group;                // 0 not stitched; shots joined into one connected set share a positive number
    float equalizationFactor; // weight of the pair equalizations when the shot is rendered
    int pyramidLevels;        // levels of the grey pyramid built to register the shot
    std::map<int32_t, bool> links;                        // partner id -> linked
    std::unique_ptr<CtbIndexTableMap> pairEqualizations;  // own deep copy, or null
    CtbCameraParameters camera;
  };

  using ShotMap = std::map<int32_t, std::unique_ptr<CtbMosaicShot>>;

  // Iteration yields (id, record) in ascending id order.
  template <class MapIterator, class Shot>
  class Iterator {
  public:
    explicit Iterator(MapIterator it) : it_(it) {}
    std::pair<int32_t, Shot&> operator*() const { return {it_->first, *it_->second}; }
    Iterator& operator++() {
      ++it_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return it_ == other.it_; }

  private:
    MapIterator it_;
  };
  using iterator = Iterator<ShotMap::iterator, CtbMosaicShot>;
  using const_iterator = Iterator<ShotMap::const_iterator, const CtbMosaicShot>;

  CtbMosaic() = default;
  CtbMosaic(const CtbMosaic&) = delete;
  CtbMosaic& operator=(const CtbMosaic&) = delete;
  virtual ~CtbMosaic() = default;

  // Building and inspecting the set. AddShot of an id already present first removes that shot as
  // RemoveShot does, so every link to it goes. The tables are deep-copied (none when null).
  void AddShot(double width, double height, int32_t id, int overlayMode, int group,
               const CtbIndexTableMap* pairEqualizations, float equalizationFactor, int pyramidLevels,
               const CtbCameraParameters& camera);
  // False when the id is absent. Otherwise the record goes and every other shot drops its link entry
  // for the id.
  bool RemoveShot(int32_t id);
  bool HasShot(int32_t id) const { return shots_.count(id) != 0; }
  int GetShotCount() const { return static_cast<int>(shots_.size()); }
  // Ids in ascending order.
  iterator begin() { return iterator(shots_.begin()); }
  iterator end() { return iterator(shots_.end()); }
  const_iterator begin() const { return const_iterator(shots_.begin()); }
  const_iterator end() const { return const_iterator(shots_.end()); }
  // The first shot whose id is not less than `id`.
  const_iterator LowerBound(int32_t id) const { return const_iterator(shots_.lower_bound(id)); }

  // Per-shot values.
  CtbCameraParameters& GetCamera(int32_t id);
  const CtbCameraParameters& GetCamera(int32_t id) const;
  void SetCamera(int32_t id, const CtbCameraParameters& camera);
  std::pair<double, double> GetImageSize(int32_t id) const;
  int GetImageWidth(int32_t id) const;
  int GetImageHeight(int32_t id) const;
  int GetOverlayMode(int32_t id) const;
  int GetPyramidLevels(int32_t id) const;
  float GetEqualizationFactor(int32_t id) const;
  // The record's own tables (the mosaic keeps them); null when it has none.
  CtbIndexTableMap* GetPairEqualizations(int32_t id);
  const CtbIndexTableMap* GetPairEqualizations(int32_t id) const;
  // Replaces the record's tables by a deep copy of `tables`, or by none.
  void SetPairEqualizations(int32_t id, const CtbIndexTableMap* tables);
  int GetGroup(int32_t id) const;
  void SetGroup(int32_t id, int group);

  // Groups over the whole set.
  bool IsStitched(int32_t id) const;
  int CountStitched() const;
  // Every shot of group `from` (0 included) moves to group `to`.
  void RenameGroup(int from, int to);
  // 1 + the largest positive group, so 1 when no shot is stitched.
  int GetNextGroup() const;
  // Fills `groups` with every shot's group (0 included) and answers GetNextGroup().
  int CollectGroups(std::set<int>& groups) const;

  // Links between two present shots.
  void Link(int32_t a, int32_t b);
  void Unlink(int32_t a, int32_t b);
  // a holds an entry for b and it is set; only a's side is read.
  bool IsLinked(int32_t a, int32_t b) const;
  bool HasActiveLink(int32_t a) const;

private:
  CtbMosaicShot* Find(int32_t id);
  const CtbMosaicShot* Find(int32_t id) const;
  void SetLink(int32_t a, int32_t b, bool linked);

  ShotMap shots_;
};
