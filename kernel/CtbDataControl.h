#pragma once
// One request to the data server: which data id it is for, what the requester asks, and whatever
// values, limits, choice lists and state flags travel in or are written back by the part that owns
// the id. A presence word tells which fields hold a value; an "unanswered" flag stays raised until
// some value is set, so a requester can tell a silent part from one that answered.
//
// The int value, the check state, the choice value and the unsigned value share one storage word;
// their presence bits tell which of them was set.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/CtbString.h"
#include "kernel/CtbData.h"

using CtbDataId = int32_t;

// How a data id is bound: a value to set and get, a command to execute, or a settings group to
// load and apply.
enum CtbDataMode : int32_t {
  kCtbDataValue = 0,
  kCtbDataCommand = 1,
  kCtbDataGroup = 2,
};

class CtbDataControl {
 public:
  // Presence bits, one per field (the enabled and visible flags share one).
  enum : int32_t {
    kHasId = 0x01,
    kHasIndex = 0x02,
    kHasCallerData = 0x04,
    kHasState = 0x08,
    kHasBool = 0x10,
    kHasString = 0x80,
    kHasInt = 0x100,
    kHasDouble = 0x200,
    kHasColor = 0x400,
    kHasChar = 0x800,
    kHasChoice = 0x1000,
    kHasCheck = 0x2000,
    kHasRealRange = 0x8000,
    kHasIntRange = 0x20000,
    kHasItems = 0x40000,
    kHasUInt = 0x100000,
    kHasInts = 0x200000,
    kHasExtra = 0x800000,
  };
  // Request-word bits that ask the part for the value's limits (and a choice widget's items).
  enum : int32_t { kWantsIntLimits = 0x20, kWantsRealLimits = 0x40 };

  using Color = std::array<uint8_t, 3>;
  using ItemMap = std::map<int32_t, std::unique_ptr<CtbData>>;

  CtbDataControl() = default;
  // A copy owns copies of the items.
  CtbDataControl(const CtbDataControl& other);
  CtbDataControl& operator=(const CtbDataControl& other);
  CtbDataControl(CtbDataControl&&) noexcept = default;
  CtbDataControl& operator=(CtbDataControl&&) noexcept = default;
  virtual ~CtbDataControl() = default;

  // Every field back to its reset value; the items are deleted.
  void Reset();
  // Reset, then the request's id and caller data; an index of 0 or more and an extra other than -1
  // are stored with their presence bits.
  void Init(CtbDataId id, int32_t index = -1, intptr_t callerData = -1, int32_t extra = -1);

  CtbDataId GetId() const { return m_id; }
  int32_t GetIndex() const { return m_index; }
  bool HasIndex() const { return (m_flags & kHasIndex) != 0; }
  intptr_t GetData() const { return m_callerData; }
  int32_t GetExtra() const { return m_extra; }
  int32_t GetFlags() const { return m_flags; }

  void SetRequest(int32_t request) { m_request = request; }
  int32_t GetRequest() const { return m_request; }
  bool WantsLimits() const { return (m_request & (kWantsIntLimits | kWantsRealLimits)) != 0; }

  // The state flags set bit 0x08 but leave the unanswered flag alone.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return m_enabled; }
  void SetVisible(bool visible);
  bool IsVisible() const { return m_visible; }
  bool HasState() const { return (m_flags & kHasState) != 0; }

  void SetUnanswered(bool unanswered) { m_unanswered = unanswered; }
  bool IsUnanswered() const { return m_unanswered; }

  // Value setters: each sets its presence bit and marks the request answered.
  void SetBool(bool value);
  bool GetBool() const { return m_bool; }
  bool HasBool() const { return (m_flags & kHasBool) != 0; }

  void SetString(const CtbString& text);
  const CtbString& GetString() const { return m_text; }
  bool HasString() const { return (m_flags & kHasString) != 0; }

  void SetInt(int32_t value);
  int32_t GetInt() const { return m_intSlot; }
  bool HasInt() const { return (m_flags & kHasInt) != 0; }

  void SetDouble(double value);
  double GetDouble() const { return m_real; }
  bool HasDouble() const { return (m_flags & kHasDouble) != 0; }

  void SetColor(const Color& color);
  Color GetColor() const { return m_color; }

  void SetChar(uint8_t value);
  uint8_t GetChar() const { return m_char; }
  bool HasChar() const { return (m_flags & kHasChar) != 0; }

  void SetCheck(int32_t state);
  int32_t GetCheck() const { return m_intSlot; }
  bool HasCheck() const { return (m_flags & kHasCheck) != 0; }

  // The choice value of a radio group; it sets the unsigned bit as well. It lives in the 32-bit
  // shared word.
  void SetObject(intptr_t value);
  intptr_t GetObject() const { return m_intSlot; }
  bool HasUIntBit12() const { return (m_flags & kHasChoice) != 0; }

  void SetUInt(uint32_t value);
  uint32_t GetUInt() const { return static_cast<uint32_t>(m_intSlot); }
  bool HasUInt() const { return (m_flags & kHasUInt) != 0; }

  void SetIntRange(int32_t minimum, int32_t maximum);
  bool GetIntRange(int32_t& minimum, int32_t& maximum) const;
  void SetRealRange(double minimum, double maximum);
  bool GetRealRange(double& minimum, double& maximum) const;
  bool HasRange() const { return (m_flags & (kHasRealRange | kHasIntRange)) != 0; }

  void AppendInt(int32_t value);
  // Empties the list and clears its presence bit.
  void ClearInts();
  const std::vector<int32_t>& GetInts() const { return m_ints; }
  bool HasInts() const { return (m_flags & kHasInts) != 0; }

  // Stores the item under `index`, replacing (and deleting) one already there. A null item is
  // ignored.
  void AddItem(int32_t index, std::unique_ptr<CtbData> item);
  void AddTextItem(int32_t index, const CtbString& text);
  void AddIntItem(int32_t index, int n);
  // Deletes every item; the presence bit stays as it was.
  void ClearItems();
  // Answers with an empty list: sets the presence bit, then deletes every item.
  void SetItemsEmpty();
  // Null when there is no item at `index`.
  const CtbData* GetItem(int32_t index) const;
  // The text of a text item; empty when there is no text item at `index`.
  CtbString GetTextItem(int32_t index) const;
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  bool IsItemListEmpty() const { return m_items.empty(); }
  // In ascending index order.
  const ItemMap& GetItems() const { return m_items; }

 private:
  void MarkPresent(int32_t bits) {
    m_flags |= bits;
    m_unanswered = false;
  }

  int32_t m_request = 0;
  int32_t m_flags = 0;
  std::vector<int32_t> m_ints;
  ItemMap m_items;
  CtbString m_text;
  double m_real = 0.0;
  int32_t m_intSlot = 0;
  Color m_color{0, 0, 0};
  uint8_t m_char = 0;
  bool m_enabled = true;
  bool m_visible = true;
  bool m_bool = false;
  bool m_unanswered = true;
  double m_realMinimum = 0.0;
  double m_realMaximum = 0.0;
  int32_t m_intMinimum = 0;
  int32_t m_intMaximum = 0;
  CtbDataId m_id = -1;
  int32_t m_index = -1;
  intptr_t m_callerData = -1;
  int32_t m_extra = -1;
};
