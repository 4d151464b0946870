#include "database/CtbEntity.h"

#include <cstdint>
#include <stdexcept>

CtbEntity::CtbEntity() { flags_.set(); }

CtbEntity::~CtbEntity() {
  for (CtbProperty* property : owned_) delete property;
}

void CtbEntity::Changed(int /*what*/) {}

CtbEntity* CtbEntity::Clone() const { return nullptr; }

void CtbEntity::AddProperty(int /*id*/, CtbProperty* property) { registered_.Append(property); }

CtbProperty* CtbEntity::GetPropertyById(int id) const {
  const int64_t index = static_cast<int64_t>(id) - kFirstPropertyId;
  if (index < 0 || index >= registered_.Count()) return nullptr;
  return registered_.GetAt(static_cast<int>(index));
}

void CtbEntity::AddOwned(CtbProperty* property, int flagByte) {
  property->SetFlagByte(flagByte);
  owned_.Append(property);
}

CtbProperty* CtbEntity::GetUserProperty(int index) const { return owned_.GetAt(index); }

CtbProperty* CtbEntity::FindUserProperty(const CtbString& name) const {
  return owned_.GetAt(IndexOfUserProperty(name));
}

int CtbEntity::IndexOfUserProperty(const CtbString& name) const {
  int index = 0;
  for (const CtbProperty* property : owned_) {
    if (property->name == name) break;
    ++index;
  }
  return index;
}

void CtbEntity::CheckFlagBit(int bit) {
  if (bit < 0 || bit >= kFlagCount) throw std::out_of_range("entity flag bit out of range");
}

bool CtbEntity::TestFlag(int bit) const {
  CheckFlagBit(bit);
  return flags_.test(static_cast<size_t>(bit));
}

void CtbEntity::SetFlag(int bit, bool value) {
  CheckFlagBit(bit);
  flags_.set(static_cast<size_t>(bit), value);
}

void CtbEntity::CopyFrom(const CtbEntity& other) {
  id = other.id;
  name = other.name;
  selected_ = other.selected_;
  flags_ = other.flags_;
}
