#pragma once
// Project elements and their ids.
//
// Every object the project database holds derives from CtbElement; those it files under an id derive
// from CtbElementNamed, which adds a name and a 32-bit element id. An id carries the element kind in
// its top byte and a per-kind serial in the low 24 bits. Ids are never reused within a project: each
// kind has a counter that only grows while the project lives (CtbElementIdCounter).
#include <cstdint>
#include <vector>

#include "core/CtbString.h"

// A 32-bit element id: kind in bits 31..24, serial in bits 23..0.
using CtbElementId = int32_t;

// The top byte of an element id.
enum CtbElementKind : int32_t {
  kElementKindShot = 1,
  kElementKindStitch = 2,
  kElementKindCameraDevice = 3,
  kElementKindEntity = 4,  // and every scene-graph node built on an entity
  kElementKindLocator = 5,
  kElementKindMonoCalibrationManip = 6,
  kElementKindContour = 7,  // every contour class, hot spots included
};

// No element. Lookups read it as "the element with the lowest id".
constexpr CtbElementId kNoElementId = -1;

// Every issuing and counter-raising step goes through this one shift.
constexpr int kElementKindShift = 24;
constexpr int32_t kElementSerialMask = static_cast<int32_t>(~(~uint32_t{0} << kElementKindShift));
// The largest serial an id can carry; a counter that reached it issues no further id.
constexpr int32_t kElementMaxSerial = kElementSerialMask;

constexpr CtbElementId MakeElementId(int32_t kind, int32_t serial) {
  return static_cast<CtbElementId>((static_cast<uint32_t>(kind) << kElementKindShift) |
                                   (static_cast<uint32_t>(serial) & static_cast<uint32_t>(kElementSerialMask)));
}
// Arithmetic shift: the kind of -1 is -1, which names no kind.
constexpr int32_t ElementKindOf(CtbElementId id) { return id >> kElementKindShift; }
constexpr int32_t ElementSerialOf(CtbElementId id) { return id & kElementSerialMask; }

// The ids of one kind, or (for the locator counter) also the numbers of markers. The counter starts at
// 0; issuing increments it first, so the first serial is 1. Filing an element under a given id raises
// the counter to that id's serial, so later issues never meet it.
//
// A counter that has reached the largest serial issues no more: its next id would wrap onto serial 0
// and from there onto ids that may still be in use. The database then looks for the lowest serial
// that no element holds (LowestFreeSerial).
class CtbElementIdCounter {
 public:
  int32_t Value() const { return value_; }
  void Reset() { value_ = 0; }
  bool IsExhausted() const { return value_ >= kElementMaxSerial; }

  // The next serial, or -1 (the counter unchanged) when the serials are used up.
  int32_t IssueSerial() {
    if (IsExhausted()) return -1;
    return ++value_;
  }
  // The next id of the given kind, or kNoElementId (the counter unchanged) when the serials are used up.
  CtbElementId IssueId(int32_t kind) {
    const int32_t serial = IssueSerial();
    return serial < 0 ? kNoElementId : MakeElementId(kind, serial);
  }
  // Raises the counter to the serial of an id (or marker number) filed from elsewhere; only the low 24
  // bits count, so numbers with and without a kind byte raise it alike.
  void RaiseTo(int32_t idOrNumber) {
    const int32_t serial = ElementSerialOf(idOrNumber);
    if (serial > value_) value_ = serial;
  }

 private:
  int32_t value_ = 0;
};

// The lowest serial from 1 to `maxSerial` missing from `used` (in any order, repeats allowed); -1 when
// every one of them is used.
int32_t LowestFreeSerial(std::vector<int32_t> used, int32_t maxSerial = kElementMaxSerial);

// The base of everything the database holds and deletes.
class CtbElement {
 public:
  CtbElement() = default;
  CtbElement(const CtbElement&) = default;
  CtbElement& operator=(const CtbElement&) = default;
  virtual ~CtbElement() = default;
};

// An element filed under a name and an id. Only the database writes the id, when it files the element;
// before that the id has no meaning. The name is stored as given: the database makes it unique first.
class CtbElementNamed : public CtbElement {
 public:
  CtbElementNamed() = default;
  CtbElementNamed(const CtbElementNamed&) = default;
  CtbElementNamed& operator=(const CtbElementNamed&) = default;
  ~CtbElementNamed() override = default;

  const CtbString& GetName() const { return name; }
  void SetName(const CtbString& newName) { name = newName; }
  int32_t GetSerial() const { return ElementSerialOf(id); }

  CtbString name;
  CtbElementId id = kNoElementId;
};
