/*
 * Keeps a request's values together with the bits that say which are set. Value setters store
 * first and then call MarkPresent, which raises the bit and lowers the unanswered flag, while the
 * state setters touch only the state bit. Copy assignment and Reset both build a second control
 * and move it in, so every field is replaced at once.
 */
#include "kernel/CtbDataControl.h"

#include <utility>

CtbDataControl::CtbDataControl(const CtbDataControl& other)
    : m_request(other.m_request),
      m_flags(other.m_flags),
      m_ints(other.m_ints),
      m_text(other.m_text),
      m_real(other.m_real),
      m_intSlot(other.m_intSlot),
      m_color(other.m_color),
      m_char(other.m_char),
      m_enabled(other.m_enabled),
      m_visible(other.m_visible),
      m_bool(other.m_bool),
      m_unanswered(other.m_unanswered),
      m_realMinimum(other.m_realMinimum),
      m_realMaximum(other.m_realMaximum),
      m_intMinimum(other.m_intMinimum),
      m_intMaximum(other.m_intMaximum),
      m_id(other.m_id),
      m_index(other.m_index),
      m_callerData(other.m_callerData),
      m_extra(other.m_extra) {
  // A map of unique pointers cannot be copied as a whole, so each item is cloned under its old
  // index.
  for (const auto& [index, item] : other.m_items) m_items.emplace(index, item->Clone());
}

CtbDataControl& CtbDataControl::operator=(const CtbDataControl& other) {
  if (this != &other) {
    // The copy is finished before this control changes, so if cloning throws, the old contents are
    // still intact.
    CtbDataControl copy(other);
    *this = std::move(copy);
  }
  return *this;
}

void CtbDataControl::Reset() { *this = CtbDataControl(); }

void CtbDataControl::Init(CtbDataId id, int32_t index, intptr_t callerData, int32_t extra) {
  // This also sets the request word back to 0, so SetRequest has to come after Init.
  Reset();
  m_id = id;
  m_callerData = callerData;
  m_flags |= kHasId | kHasCallerData;
  if (index >= 0) {
    m_index = index;
    m_flags |= kHasIndex;
  }
  if (extra != -1) {
    m_extra = extra;
    m_flags |= kHasExtra;
  }
}

void CtbDataControl::SetEnabled(bool enabled) {
  m_enabled = enabled;
  m_flags |= kHasState;
}

void CtbDataControl::SetVisible(bool visible) {
  m_visible = visible;
  m_flags |= kHasState;
}

void CtbDataControl::SetBool(bool value) {
  m_bool = value;
  MarkPresent(kHasBool);
}

void CtbDataControl::SetString(const CtbString& text) {
  m_text = text;
  MarkPresent(kHasString);
}

void CtbDataControl::SetInt(int32_t value) {
  m_intSlot = value;
  MarkPresent(kHasInt);
}

void CtbDataControl::SetDouble(double value) {
  m_real = value;
  MarkPresent(kHasDouble);
}

void CtbDataControl::SetColor(const Color& color) {
  m_color = color;
  MarkPresent(kHasColor);
}

void CtbDataControl::SetChar(uint8_t value) {
  m_char = value;
  MarkPresent(kHasChar);
}

void CtbDataControl::SetCheck(int32_t state) {
  // This replaces an earlier int but leaves its bit: after SetInt(7) and SetCheck(1), HasInt is
  // still true and GetInt returns 1.
  m_intSlot = state;
  MarkPresent(kHasCheck);
}

void CtbDataControl::SetObject(intptr_t value) {
  m_intSlot = static_cast<int32_t>(value);
  MarkPresent(kHasChoice | kHasUInt);
}

void CtbDataControl::SetUInt(uint32_t value) {
  m_intSlot = static_cast<int32_t>(value);
  MarkPresent(kHasUInt);
}

void CtbDataControl::SetIntRange(int32_t minimum, int32_t maximum) {
  m_intMinimum = minimum;
  m_intMaximum = maximum;
  MarkPresent(kHasIntRange);
}

bool CtbDataControl::GetIntRange(int32_t& minimum, int32_t& maximum) const {
  minimum = m_intMinimum;
  maximum = m_intMaximum;
  // The answer is true without a range as well, with both limits at 0; HasRange tells whether one
  // was set.
  return true;
}

void CtbDataControl::SetRealRange(double minimum, double maximum) {
  m_realMinimum = minimum;
  m_realMaximum = maximum;
  MarkPresent(kHasRealRange);
}

bool CtbDataControl::GetRealRange(double& minimum, double& maximum) const {
  minimum = m_realMinimum;
  maximum = m_realMaximum;
  return true;
}

void CtbDataControl::AppendInt(int32_t value) {
  m_ints.push_back(value);
  MarkPresent(kHasInts);
}

void CtbDataControl::ClearInts() {
  m_ints.clear();
  m_flags &= ~kHasInts;
}

void CtbDataControl::AddItem(int32_t index, std::unique_ptr<CtbData> item) {
  // Returning before MarkPresent means that a null item does not count as an answer.
  if (!item) return;
  m_items[index] = std::move(item);
  MarkPresent(kHasItems);
}

void CtbDataControl::AddTextItem(int32_t index, const CtbString& text) {
  AddItem(index, std::make_unique<CtbStringData>(text));
}

void CtbDataControl::AddIntItem(int32_t index, int n) {
  AddItem(index, std::make_unique<CtbStringData>(n));
}

void CtbDataControl::ClearItems() { m_items.clear(); }

void CtbDataControl::SetItemsEmpty() {
  MarkPresent(kHasItems);
  ClearItems();
}

const CtbData* CtbDataControl::GetItem(int32_t index) const {
  auto found = m_items.find(index);
  return found == m_items.end() ? nullptr : found->second.get();
}

CtbString CtbDataControl::GetTextItem(int32_t index) const {
  // A missing index gives a null pointer, and the cast turns both that and an item of another type
  // into null, so both end as empty text.
  const auto* text = dynamic_cast<const CtbStringData*>(GetItem(index));
  return text ? text->GetString() : CtbString();
}
