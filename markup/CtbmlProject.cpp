/*
 * Builds the root element with its default version and application name, and creates children of
 * every kind the root accepts. The Add methods append to a list and may be called repeatedly,
 * while the Create methods fill a slot meant for a single child. All of them live here because
 * creating a child needs its complete type, and the header only forward declares those types.
 */
#include "markup/CtbmlProject.h"

#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlCameraInfo.h"
#include "markup/CtbmlLocator.h"
#include "markup/CtbmlMaterial.h"
#include "markup/CtbmlMosaic.h"
#include "markup/CtbmlPlaneRelation.h"
#include "markup/CtbmlPreferences.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CtbmlRuler.h"
#include "markup/CtbmlSceneObject.h"
#include "markup/CtbmlShot.h"
#include "markup/CtbmlTimeRange.h"
#include "markup/CxmlFormatter.h"

const std::string CtbmlProject::kTag = "TBML";
const std::string CtbmlProject::kAttrV = "v";
const std::string CtbmlProject::kAttrApp = "app";
const std::string CtbmlProject::kAttrPath = "path";
const std::string CtbmlProject::kAttrWrs = "wrs";
const std::string CtbmlProject::kDefaultVersion = "1.2.1";
const std::string CtbmlProject::kDefaultApplication = "TAMBLOR";

// Copies the two defaults from static strings defined above, so a project object should not be a
// global in another source file, where it could be constructed before those strings are.
CtbmlProject::CtbmlProject()
    : CxmlElement(kTag), m_version(kDefaultVersion), m_application(kDefaultApplication) {}
// Placed after the includes so that the lists and slots are destroyed where their child types are
// complete.
CtbmlProject::~CtbmlProject() = default;

CtbmlLocator* CtbmlProject::AddLocator() { return m_locators.Add(*this); }
CtbmlReferenceSystem* CtbmlProject::AddReferenceSystem() { return m_referenceSystems.Add(*this); }
CtbmlPlaneRelation* CtbmlProject::AddPlaneRelation() { return m_planeRelations.Add(*this); }
CtbmlCameraInfo* CtbmlProject::AddCameraInfo() { return m_cameraInfos.Add(*this); }
CtbmlShot* CtbmlProject::AddShot() { return m_shots.Add(*this); }
CtbmlMosaic* CtbmlProject::CreateMosaic() { return m_mosaic.Create(*this); }
CtbmlMaterial* CtbmlProject::AddMaterial() { return m_materials.Add(*this); }
CtbmlSceneObject* CtbmlProject::AddSceneObject() { return m_sceneObjects.Add(*this); }
CtbmlCameraFrame* CtbmlProject::AddCameraFrame() { return m_cameraFrames.Add(*this); }
CtbmlRuler* CtbmlProject::AddRuler() { return m_rulers.Add(*this); }
CtbmlPreferences* CtbmlProject::CreatePreferences() { return m_preferences.Create(*this); }
CtbmlTimeRange* CtbmlProject::CreateTimeRange() { return m_timeRange.Create(*this); }

bool CtbmlProject::IsDefault() const { return false; }

void CtbmlProject::WriteAttributes(CxmlFormatter& formatter) const {
  // Version and application are written even if a caller has set them to empty text; the path and
  // wrs below are left out when empty or 0.
  formatter.WriteStringAttribute(kAttrV, m_version);
  formatter.WriteStringAttribute(kAttrApp, m_application);
  if (!m_path.empty()) formatter.WriteStringAttribute(kAttrPath, m_path);
  // The signed value is cast to unsigned, so it must not be negative: -1 would be written as
  // 4294967295.
  if (m_wrs != 0) formatter.WriteUIntAttribute(kAttrWrs, static_cast<uint32_t>(m_wrs));
}
