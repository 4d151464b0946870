#pragma once
// CtbmlDocument: one project-markup document: a standalone XML document whose root is the project
// element, plus seven maps from element id to element for the tags that carry an "i" (locators,
// reference systems, camera informations, shots, contour masks, pair equalisations, materials). The
// maps never own anything: every element belongs to the tree, and an id registered twice maps to
// the element registered last.
#include <cstdint>
#include <map>

#include "markup/CxmlDocument.h"

class CtbmlCameraInfo;
class CtbmlContourMask;
class CtbmlLocator;
class CtbmlMaterial;
class CtbmlPairEqualizationFunc;
class CtbmlProject;
class CtbmlReferenceSystem;
class CtbmlShot;

class CtbmlDocument : public CxmlDocument {
 public:
  CtbmlDocument();
  ~CtbmlDocument() override;

  // A new project with its defaults. On a document without a root it becomes both the root and the
  // project; otherwise it becomes neither and the caller owns it.
  CtbmlProject* CreateProject();
  CtbmlProject* GetProject() { return m_project; }
  const CtbmlProject* GetProject() const { return m_project; }

  void RegisterLocator(uint32_t id, CtbmlLocator* element) { m_locators[id] = element; }
  void RegisterReferenceSystem(uint32_t id, CtbmlReferenceSystem* element) {
    m_referenceSystems[id] = element;
  }
  void RegisterCameraInfo(uint32_t id, CtbmlCameraInfo* element) { m_cameraInfos[id] = element; }
  void RegisterShot(uint32_t id, CtbmlShot* element) { m_shots[id] = element; }
  void RegisterContourMask(uint32_t id, CtbmlContourMask* element) { m_contourMasks[id] = element; }
  void RegisterPairEqualizationFunc(uint32_t id, CtbmlPairEqualizationFunc* element) {
    m_pairEqualizationFuncs[id] = element;
  }
  void RegisterMaterial(uint32_t id, CtbmlMaterial* element) { m_materials[id] = element; }

  // Lookups without insertion: null for an id never registered.
  CtbmlLocator* FindLocator(uint32_t id) { return Find(m_locators, id); }
  const CtbmlLocator* FindLocator(uint32_t id) const { return Find(m_locators, id); }
  CtbmlReferenceSystem* FindReferenceSystem(uint32_t id) { return Find(m_referenceSystems, id); }
  const CtbmlReferenceSystem* FindReferenceSystem(uint32_t id) const {
    return Find(m_referenceSystems, id);
  }
  CtbmlCameraInfo* FindCameraInfo(uint32_t id) { return Find(m_cameraInfos, id); }
  const CtbmlCameraInfo* FindCameraInfo(uint32_t id) const { return Find(m_cameraInfos, id); }
  CtbmlShot* FindShot(uint32_t id) { return Find(m_shots, id); }
  const CtbmlShot* FindShot(uint32_t id) const { return Find(m_shots, id); }
  CtbmlContourMask* FindContourMask(uint32_t id) { return Find(m_contourMasks, id); }
  const CtbmlContourMask* FindContourMask(uint32_t id) const { return Find(m_contourMasks, id); }
  CtbmlPairEqualizationFunc* FindPairEqualizationFunc(uint32_t id) {
    return Find(m_pairEqualizationFuncs, id);
  }
  const CtbmlPairEqualizationFunc* FindPairEqualizationFunc(uint32_t id) const {
    return Find(m_pairEqualizationFuncs, id);
  }
  CtbmlMaterial* FindMaterial(uint32_t id) { return Find(m_materials, id); }
  const CtbmlMaterial* FindMaterial(uint32_t id) const { return Find(m_materials, id); }

 private:
  template <class Element>
  static Element* Find(const std::map<uint32_t, Element*>& map, uint32_t id) {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
  }

  CtbmlProject* m_project = nullptr;  // the root when CreateProject made it so
  std::map<uint32_t, CtbmlLocator*> m_locators;
  std::map<uint32_t, CtbmlReferenceSystem*> m_referenceSystems;
  std::map<uint32_t, CtbmlCameraInfo*> m_cameraInfos;
  std::map<uint32_t, CtbmlShot*> m_shots;
  std::map<uint32_t, CtbmlContourMask*> m_contourMasks;
  std::map<uint32_t, CtbmlPairEqualizationFunc*> m_pairEqualizationFuncs;
  std::map<uint32_t, CtbmlMaterial*> m_materials;
};
