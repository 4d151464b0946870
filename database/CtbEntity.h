#pragma once
// The base of the project's 3D entities: every scene-graph node derives from it and the database files
// them as elements of kind 4. It holds what the database and the project files need of every node: the
// selected flag mirrored from the database's selection, three behaviour flags, the registered
// properties (not owned) and the typed user properties (owned).
#include <bitset>

#include "core/CtbCollection.h"
#include "core/CtbString.h"
#include "database/CtbElement.h"
#include "database/CtbProperty.h"

class CtbEntity : public CtbElementNamed {
 public:
  // The id of the property registered first; the i-th registered property has id kFirstPropertyId + i.
  static constexpr int kFirstPropertyId = 15000000;
  // Behaviour flags.
  enum Flag {
    kFlagDeletedWithProject = 0,  // removed and deleted when the database is emptied; clear: survives
    kFlagWriteMaterialAndMesh = 1,  // the project writer writes the entity's material and mesh data
    kFlagSceneGraph = 2,          // kept for the scene graph
  };
  static constexpr int kFlagCount = 3;

  CtbEntity();
  // Copies are CopyFrom: id, name, selection and flags. The property lists are not shared, since the
  // entity owns its user properties and its registered ones belong to the source's registrar.
  CtbEntity(const CtbEntity& other) : CtbElementNamed() { CopyFrom(other); }
  CtbEntity& operator=(const CtbEntity& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  // Deletes the user properties; registered ones belong to whoever registered them.
  ~CtbEntity() override;

  // Told that something changed; the entity itself does nothing.
  virtual void Changed(int what);
  // A new copy of the node, owned by the caller; the entity itself cannot be cloned and answers null.
  virtual CtbEntity* Clone() const;

  // Registers a property kept by the caller; the id argument is not used: the property's id is
  // kFirstPropertyId plus its position.
  void AddProperty(int id, CtbProperty* property);
  // The registered property of the id, or null.
  CtbProperty* GetPropertyById(int id) const;
  int GetPropertyCount() const { return registered_.Count(); }

  // Takes ownership of the property after setting its flag byte.
  void AddOwned(CtbProperty* property, int flagByte);
  // The user property at index, or null.
  CtbProperty* GetUserProperty(int index) const;
  // The first user property of that exact name, or null.
  CtbProperty* FindUserProperty(const CtbString& name) const;
  // Its index, or the number of user properties when no name matches.
  int IndexOfUserProperty(const CtbString& name) const;
  int GetUserPropertyCount() const { return owned_.Count(); }

  // Bits 0 to 2; any other bit throws std::out_of_range.
  bool TestFlag(int bit) const;
  void SetFlag(int bit, bool value);

  void SetSelected(bool selected) { selected_ = selected; }
  bool IsSelected() const { return selected_; }

  // Copies id, name, selected flag and flags; the property lists stay as they are.
  void CopyFrom(const CtbEntity& other);

 private:
  static void CheckFlagBit(int bit);

  CtbCollection<CtbProperty*> registered_;
  CtbCollection<CtbProperty*> owned_;
  std::bitset<kFlagCount> flags_;
  bool selected_ = false;
};
