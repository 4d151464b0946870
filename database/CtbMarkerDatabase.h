#pragma once
// All markers of a project, each filed under four keys (dimension order):
//   0 marker set: 0 for markers of the reduced pyramid level, 4 for those of full resolution;
//   1 face: 0..5 for the faces of a cube shot, else the image frame's time (0 for a photo);
//   2 shot id;
//   3 marker number, drawn from the locator counter.
// Beside the markers it keeps, per shot id, two ranges of marker numbers ("pairs"): pair 1 for the
// shot's ordinary markers and pair 2 for its "f" markers.
#include <map>

#include "database/CtbMarker.h"
#include "database/CtbMultiDimArray.h"

class CtbMarkerDatabase : public CtbMultiDimArray<CtbMarker> {
 public:
  enum Dimension { kDimensionSet = 0, kDimensionFace = 1, kDimensionShot = 2, kDimensionNumber = 3 };
  static constexpr int kDimensionCount = 4;
  static constexpr int kInitialCapacity = 300;
  static constexpr int kIncrement = 200;
  // The marker sets.
  static constexpr int kSetReduced = 0;
  static constexpr int kSetFull = 4;

  CtbMarkerDatabase() : CtbMultiDimArray<CtbMarker>(kDimensionCount, kInitialCapacity, kIncrement) {}
  CtbMarkerDatabase(const CtbMarkerDatabase&) = default;
  CtbMarkerDatabase& operator=(const CtbMarkerDatabase& other);
  ~CtbMarkerDatabase() override = default;

  // No marker and no pair; the capacity stays.
  void Clear() override;

  void SetPair(int shotId, int first, int second);
  void SetPair2(int shotId, int first, int second);
  // Both outputs 0, then the stored values that exist; true only when both are stored.
  bool GetPair(int shotId, int& first, int& second) const;
  bool GetPair2(int shotId, int& first, int& second) const;
  void ErasePair(int shotId);
  void ErasePair2(int shotId);

  // The mean "re" value of a shot's markers of one set and face; 0 when it has none.
  float Average(int set, int face, int shotId);
  // The mean "re" value of the markers of one number, set and face across shots; 0 when there is none.
  float AverageAcrossShots(int set, int face, int number);

 private:
  static float AverageOf(Slice slice);
  static bool GetPairOf(const std::map<int, int>& firsts, const std::map<int, int>& seconds, int shotId, int& first,
                        int& second);

  std::map<int, int> pair1First_;
  std::map<int, int> pair1Second_;
  std::map<int, int> pair2First_;
  std::map<int, int> pair2Second_;
};
