#pragma once
// CtbmlParser: reads a project-markup file (a project, or the preferences file) into a
// CtbmlDocument of typed elements. The XML reader hands over every start tag as a generic element;
// the factory of the tag builds the element of its class, hooks it under its parent through the
// parent's typed operation when the parent is one the tag may stand under, converts the attributes
// it knows and keeps the others as generic attributes, and enters identified elements into the
// document's id maps.
//
// Nothing of a file is dropped: an unknown tag stays a generic element, an unknown attribute a
// generic attribute, and a known tag under a parent it does not belong to becomes a plain child of
// that parent (in the tree and written again, but in none of the parent's typed slots or lists). An
// id met twice maps to the element read last; the earlier one stays in the tree.
//
// Usage: construct a parser and an empty CtbmlDocument, call Parse with the path and the document,
// then read the document's project (or root) and its id maps. A document that already has a root
// takes nothing at the top level: such an element, and everything nested in it, is refused.
#include <string>

#include "markup/CxmlElement.h"
#include "markup/CxmlParser.h"

class CtbmlParser : public CxmlParser {
 public:
  CtbmlParser();
  ~CtbmlParser() override;

  // Looks the tag up among the project markup's tags and lets its factory build the element; an
  // unknown tag goes to the generic factory, which keeps the element as it was read.
  CxmlElement* CreateElement(CxmlElement* element, CxmlElement* parent) override;

  // One factory per tag: each takes the generic element just read and the element that stands for
  // the enclosing start tag (null at the top level), and returns the typed element that takes its
  // place in the tree, or null when it is refused.
  CxmlElement* BuildProject(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildLocator(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildPosition(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildColor(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildReferenceSystem(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildReferenceDistance(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildReferenceAxis(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildPlaneRelation(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildCameraConstraint(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildCameraInfo(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildShot(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildTimeRange(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildImagePlane(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildMaskPlane(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildImageFrame(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildMarker(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildTrackingPattern(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildTrackingArea(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildRectangle(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildContourMask(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildURLAddress(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildEqualizationFunction(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildPairEqualizationFunc(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildLookupTable(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildCameraFrame(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildHotSpot(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildRenderArea(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildMosaic(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildStitching(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildHorizon(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildPanorama(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildRuler(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildSceneObject(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildMesh(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildVertex(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildNormal(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildTextureCoordinate(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildFace(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildSharpEdge(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildMaterialGroup(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildMaterial(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildTextureMap(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildTransform(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildTranslation(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildRotation(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildRotationPivot(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildRotationCompensation(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildRotationAxis(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildScaling(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildScalingPivot(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildScalingCompensation(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildPreferences(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildIntegerValue(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildBooleanValue(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildRealValue(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildStringValue(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildColorValue(CxmlElement* element, CxmlElement* parent);
  CxmlElement* BuildBinaryObject(CxmlElement* element, CxmlElement* parent);
};

// The parser with its reports kept: the first error met, on one line and with its line number when
// it has one, is why a parse fails. Warnings stay the base parser's.
class CtbmlReportingParser : public CtbmlParser {
 public:
  void OnError(int line, const std::string& message) override { Keep(line, message); }
  void OnFatalError(int line, const std::string& message) override { Keep(line, message); }
  void OnException(const std::string& message) override { Keep(0, message); }
  // Empty while nothing went wrong.
  const std::string& Reason() const { return m_reason; }

 private:
  void Keep(int line, const std::string& message);
  std::string m_reason;
};
