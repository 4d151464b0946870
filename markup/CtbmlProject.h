/*
 * Gives typed access to the top level of a document, so callers work with concrete element classes
 * instead of generic children. A project is filled by calling an Add or Create method, which
 * returns the new child, and then setting that child's own values. Reading goes through counts and
 * indexes for repeated kinds and through a plain getter for the mosaic, the preferences and the
 * time range. The root's own attributes are held directly as members.
 */
#pragma once
// CtbmlProject: the "TBML" element, root of every project-markup document (project files, the
// preferences file and the description of a rendered panorama), with typed creation of every child
// kind the root may hold. Children are written in the order they were made, whatever their kinds.
#include <cstdint>
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlTypedChildren.h"

class CxmlFormatter;
// Forward declarations keep the child headers out of this one; a caller that goes beyond passing
// pointers around has to include the header of the child it uses.
class CtbmlCameraFrame;
class CtbmlCameraInfo;
class CtbmlLocator;
class CtbmlMaterial;
class CtbmlMosaic;
class CtbmlPlaneRelation;
class CtbmlPreferences;
class CtbmlReferenceSystem;
class CtbmlRuler;
class CtbmlSceneObject;
class CtbmlShot;
class CtbmlTimeRange;

class CtbmlProject : public CxmlElement {
 public:
  static const std::string kTag;
  static const std::string kAttrV;
  static const std::string kAttrApp;
  static const std::string kAttrPath;
  static const std::string kAttrWrs;
  static const std::string kDefaultVersion;      // "1.2.1"
  static const std::string kDefaultApplication;  // "TAMBLOR"

  CtbmlProject();
  ~CtbmlProject() override;

  // Stores the text as given, without checking its form or comparing it with kDefaultVersion,
  // which is only the starting value.
  void SetVersion(const std::string& version) { m_version = version; }
  const std::string& GetVersion() const { return m_version; }
  void SetApplication(const std::string& application) { m_application = application; }
  const std::string& GetApplication() const { return m_application; }
  void SetPath(const std::string& path) { m_path = path; }
  const std::string& GetPath() const { return m_path; }
  // Setting 0 returns the attribute to its unset state, in which it is not written.
  void SetWrs(int wrs) { m_wrs = wrs; }
  int GetWrs() const { return m_wrs; }

  // The position of a child in the file follows the moment of this call, not when its values are
  // set. A shot added before a locator is therefore written before it, although m_locators is
  // declared first.
  CtbmlLocator* AddLocator();
  int GetLocatorCount() const { return m_locators.GetCount(); }
  // The index counts locators only, in the order they were added; it is not a position among all
  // children of the root and not an id stored in the element.
  CtbmlLocator* GetLocator(unsigned index) { return m_locators.Get(index); }
  const CtbmlLocator* GetLocator(unsigned index) const { return m_locators.Get(index); }
  CtbmlReferenceSystem* AddReferenceSystem();
  int GetReferenceSystemCount() const { return m_referenceSystems.GetCount(); }
  // Comes in a const and a non-const form, like the other getters, so a read-only project hands
  // out only read-only children.
  CtbmlReferenceSystem* GetReferenceSystem(unsigned index) { return m_referenceSystems.Get(index); }
  const CtbmlReferenceSystem* GetReferenceSystem(unsigned index) const {
    return m_referenceSystems.Get(index);
  }
  CtbmlPlaneRelation* AddPlaneRelation();
  int GetPlaneRelationCount() const { return m_planeRelations.GetCount(); }
  CtbmlPlaneRelation* GetPlaneRelation(unsigned index) { return m_planeRelations.Get(index); }
  const CtbmlPlaneRelation* GetPlaneRelation(unsigned index) const {
    return m_planeRelations.Get(index);
  }
  CtbmlCameraInfo* AddCameraInfo();
  int GetCameraInfoCount() const { return m_cameraInfos.GetCount(); }
  CtbmlCameraInfo* GetCameraInfo(unsigned index) { return m_cameraInfos.Get(index); }
  const CtbmlCameraInfo* GetCameraInfo(unsigned index) const { return m_cameraInfos.Get(index); }
  CtbmlShot* AddShot();
  int GetShotCount() const { return m_shots.GetCount(); }
  CtbmlShot* GetShot(unsigned index) { return m_shots.Get(index); }
  const CtbmlShot* GetShot(unsigned index) const { return m_shots.Get(index); }
  // A project has one mosaic, so there is no count or index, and the getters take no argument. The
  // same holds for the preferences and the time range.
  CtbmlMosaic* CreateMosaic();
  CtbmlMosaic* GetMosaic() { return m_mosaic.Get(); }
  const CtbmlMosaic* GetMosaic() const { return m_mosaic.Get(); }
  CtbmlMaterial* AddMaterial();
  int GetMaterialCount() const { return m_materials.GetCount(); }
  CtbmlMaterial* GetMaterial(unsigned index) { return m_materials.Get(index); }
  const CtbmlMaterial* GetMaterial(unsigned index) const { return m_materials.Get(index); }
  CtbmlSceneObject* AddSceneObject();
  int GetSceneObjectCount() const { return m_sceneObjects.GetCount(); }
  CtbmlSceneObject* GetSceneObject(unsigned index) { return m_sceneObjects.Get(index); }
  const CtbmlSceneObject* GetSceneObject(unsigned index) const { return m_sceneObjects.Get(index); }
  CtbmlCameraFrame* AddCameraFrame();
  int GetCameraFrameCount() const { return m_cameraFrames.GetCount(); }
  CtbmlCameraFrame* GetCameraFrame(unsigned index) { return m_cameraFrames.Get(index); }
  const CtbmlCameraFrame* GetCameraFrame(unsigned index) const { return m_cameraFrames.Get(index); }
  CtbmlRuler* AddRuler();
  int GetRulerCount() const { return m_rulers.GetCount(); }
  CtbmlRuler* GetRuler(unsigned index) { return m_rulers.Get(index); }
  const CtbmlRuler* GetRuler(unsigned index) const { return m_rulers.Get(index); }
  CtbmlPreferences* CreatePreferences();
  CtbmlPreferences* GetPreferences() { return m_preferences.Get(); }
  const CtbmlPreferences* GetPreferences() const { return m_preferences.Get(); }
  CtbmlTimeRange* CreateTimeRange();
  CtbmlTimeRange* GetTimeRange() { return m_timeRange.Get(); }
  const CtbmlTimeRange* GetTimeRange() const { return m_timeRange.Get(); }

  // Answers false without looking at the contents, because a project with no children still has
  // its version and application to write.
  bool IsDefault() const override;
  void WriteAttributes(CxmlFormatter& formatter) const override;

 private:
  // Filled by the constructor from kDefaultVersion, so unlike m_path it is not empty in a new
  // project.
  std::string m_version;
  std::string m_application;
  std::string m_path;
  int m_wrs = 0;
  // Repeated kinds use a list and single ones a slot. The declaration order of these members does
  // not determine the order of elements in the file.
  CxmlChildList<CtbmlLocator> m_locators;
  CxmlChildList<CtbmlReferenceSystem> m_referenceSystems;
  CxmlChildList<CtbmlPlaneRelation> m_planeRelations;
  CxmlChildList<CtbmlCameraInfo> m_cameraInfos;
  CxmlChildList<CtbmlShot> m_shots;
  CxmlChildSlot<CtbmlMosaic> m_mosaic;
  CxmlChildList<CtbmlMaterial> m_materials;
  CxmlChildList<CtbmlSceneObject> m_sceneObjects;
  CxmlChildList<CtbmlCameraFrame> m_cameraFrames;
  CxmlChildList<CtbmlRuler> m_rulers;
  CxmlChildSlot<CtbmlPreferences> m_preferences;
  CxmlChildSlot<CtbmlTimeRange> m_timeRange;
};
