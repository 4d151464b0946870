#include "database/CtbMarkerDatabase.h"

CtbMarkerDatabase& CtbMarkerDatabase::operator=(const CtbMarkerDatabase& other) {
  if (this != &other) {
    Clear();
    CtbMultiDimArray<CtbMarker>::operator=(other);
    pair1First_ = other.pair1First_;
    pair1Second_ = other.pair1Second_;
    pair2First_ = other.pair2First_;
    pair2Second_ = other.pair2Second_;
  }
  return *this;
}

void CtbMarkerDatabase::Clear() {
  CtbMultiDimArray<CtbMarker>::Clear();
  pair1First_.clear();
  pair1Second_.clear();
  pair2First_.clear();
  pair2Second_.clear();
}

void CtbMarkerDatabase::SetPair(int shotId, int first, int second) {
  pair1First_[shotId] = first;
  pair1Second_[shotId] = second;
}

void CtbMarkerDatabase::SetPair2(int shotId, int first, int second) {
  pair2First_[shotId] = first;
  pair2Second_[shotId] = second;
}

bool CtbMarkerDatabase::GetPairOf(const std::map<int, int>& firsts, const std::map<int, int>& seconds, int shotId,
                                  int& first, int& second) {
  first = 0;
  second = 0;
  const auto f = firsts.find(shotId);
  const auto s = seconds.find(shotId);
  if (f != firsts.end()) first = f->second;
  if (s != seconds.end()) second = s->second;
  return f != firsts.end() && s != seconds.end();
}

bool CtbMarkerDatabase::GetPair(int shotId, int& first, int& second) const {
  return GetPairOf(pair1First_, pair1Second_, shotId, first, second);
}

bool CtbMarkerDatabase::GetPair2(int shotId, int& first, int& second) const {
  return GetPairOf(pair2First_, pair2Second_, shotId, first, second);
}

void CtbMarkerDatabase::ErasePair(int shotId) {
  pair1First_.erase(shotId);
  pair1Second_.erase(shotId);
}

void CtbMarkerDatabase::ErasePair2(int shotId) {
  pair2First_.erase(shotId);
  pair2Second_.erase(shotId);
}

float CtbMarkerDatabase::AverageOf(Slice slice) {
  double sum = 0.0;
  int count = 0;
  for (; slice.IsValid(); slice.Next()) {
    sum += slice.GetCurrent()->re;
    ++count;
  }
  return count == 0 ? 0.0f : static_cast<float>(sum / count);
}

float CtbMarkerDatabase::Average(int set, int face, int shotId) {
  const int keys[kDimensionCount] = {set, face, shotId, 0};
  return AverageOf(GetSlice3(keys));
}

float CtbMarkerDatabase::AverageAcrossShots(int set, int face, int number) {
  const int keys[kDimensionCount] = {set, face, 0, number};
  return AverageOf(GetSlice2(keys));
}
