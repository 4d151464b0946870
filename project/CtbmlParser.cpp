/*
 * Builds the typed element tree of a project document while its markup is parsed. CreateElement
 * looks up the tag of an element that was read in generic form and calls the builder for it. The
 * builder has Place create the typed element under its parent or as the document's root, then
 * converts the known attributes and moves the rest across as generic ones. Seven kinds of element
 * are also entered by id in the document's maps while their attributes are read, which needs a
 * CtbmlDocument already set on the parser. A builder returns the new element, or null when there
 * was no place for it. A reporting parser at the end keeps the first message as one line of text.
 */
#include "project/CtbmlParser.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "markup/CtbmlBinaryObject.h"
#include "markup/CtbmlCameraConstraint.h"
#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlCameraInfo.h"
#include "markup/CtbmlColor.h"
#include "markup/CtbmlContourMask.h"
#include "markup/CtbmlDocument.h"
#include "markup/CtbmlElementSupport.h"
#include "markup/CtbmlEqualizationFunction.h"
#include "markup/CtbmlHotSpot.h"
#include "markup/CtbmlImagePlane.h"
#include "markup/CtbmlLocator.h"
#include "markup/CtbmlLookupTable.h"
#include "markup/CtbmlMarker.h"
#include "markup/CtbmlMaskPlane.h"
#include "markup/CtbmlMaterial.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlMosaic.h"
#include "markup/CtbmlPanorama.h"
#include "markup/CtbmlPlaneRelation.h"
#include "markup/CtbmlPosition.h"
#include "markup/CtbmlPreferences.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlRectangle.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CtbmlRuler.h"
#include "markup/CtbmlSceneObject.h"
#include "markup/CtbmlShot.h"
#include "markup/CtbmlTimeRange.h"
#include "markup/CtbmlTracking.h"
#include "markup/CtbmlTransform.h"
#include "markup/CtbmlTransformComponents.h"
#include "markup/CtbmlVertex.h"

namespace {

// One parent a tag may stand under: the parent's tag and the typed operation that makes the child.
template <class Element>
struct ParentRule {
  // A reference, not a copy, so a rule is valid just as long as the string it is bound to. The
  // builders bind it to the static kTag of the parent class, which lets them set up their rule
  // lists on each call without copying strings.
  const std::string& tag;
  // A plain function pointer lets parents of unrelated classes stand in one rule list for the same
  // child class. The call on the real parent class sits inside an instantiation of MakeUnder.
  Element* (*make)(CxmlElement& parent);  // null when the parent is not of the expected class
};

// The typed operation of a parent class, for a ParentRule.
template <class Parent, class Element, Element* (Parent::*Make)()>
Element* MakeUnder(CxmlElement& parent) {
  // Place has already compared the tags, but an equal tag does not prove the class, so the cast
  // checks it. The type of Make names Parent itself, so the operation has to be declared in
  // Parent; one that Parent merely inherits does not fit the template argument.
  auto* typed = dynamic_cast<Parent*>(&parent);
  return typed != nullptr ? (typed->*Make)() : nullptr;
}

// Places a new element of the class: under the parent through the first rule whose tag is the
// parent's, else as a plain child of the parent; without a parent, as the root of a document that
// has none yet. Null when there is no place for it (no parent, and the root is taken).
template <class Element>
Element* Place(CxmlElement* parent, CxmlDocument* document,
               std::initializer_list<ParentRule<Element>> rules) {
  // With a parent given, the document is not looked at, so it may be null or already have its
  // root. The document matters for top-level elements alone.
  if (parent != nullptr) {
    for (const ParentRule<Element>& rule : rules) {
      // The first rule with the parent's tag decides. A second rule with the same tag would not be
      // tried, because the loop ends after the first match whether or not it made an element.
      if (parent->GetTag() != rule.tag) continue;
      // Null means that the parent has the tag but not the class, or that its operation made
      // nothing. The search then stops and the element is attached as a plain child below, so it
      // still gets a place in the tree, though not through the parent's typed operation.
      if (Element* made = rule.make(*parent)) return made;
      break;
    }
    // Also reached for a parent that is in no rule. For example, BuildMarker lists just the image
    // frame, so a marker read directly under a project matches no rule and becomes a plain child
    // of that project.
    return CtbmlAttachNewChild<Element>(*parent);
  }
  // A document takes one root. A second top-level element is turned away before anything is
  // allocated, and its builder passes the null on.
  if (document == nullptr || document->GetRoot() != nullptr) return nullptr;
  // The unique_ptr owns the element until SetRoot has accepted it. If SetRoot refuses, the element
  // is deleted on return; if it accepts, release() gives up ownership so that the new root is not
  // deleted here. The release therefore has to come after the check.
  auto element = std::make_unique<Element>();
  if (!document->SetRoot(element.get())) return nullptr;
  return element.release();
}

// One attribute a tag knows: its name and the conversion that stores its value.
template <class Element>
struct AttributeRule {
  const std::string& name;
  // The parser is passed along because StoreList needs its ToIntList and StoreId needs its
  // document. Store takes the same parameter and ignores it, so that the three fit one pointer
  // type.
  void (*store)(CtbmlParser& parser, Element& element, const std::string& value);
};

// Converts the attributes the rules name, in document order; every other attribute moves onto the
// element as a generic attribute, in the order read (the element read is discarded after).
template <class Element>
void ReadAttributes(CtbmlParser& parser, CxmlElement& read, Element& element,
                    std::initializer_list<AttributeRule<Element>> rules) {
  // The index goes up after a take as well, so the loop counts on TakeAttribute(i) leaving the
  // other attributes at their positions and the count unchanged. If it closed the gap, the
  // attribute after each moved one would be skipped.
  for (int i = 0; i < read.GetAttributeCount(); ++i) {
    const CxmlAttribute& attribute = read.GetAttribute(i);
    bool known = false;
    for (const AttributeRule<Element>& rule : rules) {
      if (attribute.GetName() != rule.name) continue;
      // Stores run in the order of the file, not of the rules, so a store must not count on
      // another attribute being set already. If a locator's name is written before its id, the
      // name is in place when StoreId registers the locator; if it is written after, it is not
      // yet.
      rule.store(parser, element, attribute.GetValue());
      known = true;
      break;
    }
    // A converted attribute is not kept in generic form as well, so the typed setter is the one
    // place its value goes to. An unknown attribute keeps its name and text as read. The reference
    // taken above must not be used once the attribute has been taken.
    if (!known) element.AddAttribute(read.TakeAttribute(i));
  }
}

// Moves every attribute over as a generic one, for the tags that know none.
void CopyAttributes(CxmlElement& read, CxmlElement& element) {
  // Relies on TakeAttribute keeping the indexes stable, just as ReadAttributes does.
  for (int i = 0; i < read.GetAttributeCount(); ++i) element.AddAttribute(read.TakeAttribute(i));
}

// The conversions of attribute values.
int Int(const std::string& value) { return CxmlTranscoder::ToInt(value); }
// The number passes through a signed int, so a negative result wraps modulo 2^32 instead of being
// refused: -1 becomes 4294967295. The range of text that can be read is that of ToInt.
uint32_t UInt(const std::string& value) {
  return static_cast<uint32_t>(CxmlTranscoder::ToInt(value));
}
double Real(const std::string& value) { return CxmlTranscoder::ToReal(value); }
bool Bool(const std::string& value) { return CxmlTranscoder::ToBool(value); }
// Widening to 32 bits and masking keeps the low eight bits, whatever the signedness of ToByte's
// result. A result of 200 stays 200, and a result of -1 becomes 0xFFFFFFFF and then 255. This
// wraps values and does not clamp them.
uint8_t Byte(const std::string& value) {
  return static_cast<uint8_t>(static_cast<uint32_t>(CxmlTranscoder::ToByte(value)) & 0xFFu);
}
// Hands the same string through, so that text can use Store like the converted types. The string
// belongs to an attribute of the element read, which is discarded later, so a setter that keeps
// the text has to copy it.
const std::string& Text(const std::string& value) { return value; }

// Stores the converted value through the element's setter; keyword readers serve as conversions.
template <class Element, auto Set, auto Convert>
void Store(CtbmlParser&, Element& element, const std::string& value) {
  (element.*Set)(Convert(value));
}

// Reads an integer list and hands its members, in order, to the element's appending operation.
template <class Element, auto Append>
void StoreList(CtbmlParser& parser, Element& element, const std::string& value) {
  // Each number leads to one call, in list order: a list of 4, 7 and 9 gives three calls. A list
  // that comes out empty gives none, and the element keeps what it had. Nothing is cleared first,
  // so the operation passed in has to append and not overwrite.
  CxmlIntList members;
  parser.ToIntList(value, members);
  for (int32_t member : members) (element.*Append)(member);
}

// The project-markup document a parse fills; null for a plain document, which has no id maps.
CtbmlDocument* TargetOf(const CxmlParser& parser) {
  // A dynamic_cast of a null pointer gives null, so a parser without a document looks the same as
  // one with a plain document, and callers need a single test for both.
  return dynamic_cast<CtbmlDocument*>(parser.GetDocument());
}

// Stores the id, then enters the element in the document's map of its kind under the id as the
// unsigned number the file holds.
template <class Element, void (CtbmlDocument::*Enter)(uint32_t, Element*)>
void StoreId(CtbmlParser& parser, Element& element, const std::string& value) {
  // The id has to be set first, because the map key below is read back from the element through
  // GetId. If GetId gives -1, the key is 4294967295.
  element.SetId(Int(value));
  // With a plain document the element keeps its id but is entered nowhere, and parsing goes on.
  // The map receives a raw pointer; the element already has its place in the tree by then, because
  // the builders call Place before they read attributes.
  if (CtbmlDocument* document = TargetOf(parser)) {
    (document->*Enter)(static_cast<uint32_t>(element.GetId()), &element);
  }
}

// Reads x, y and z into the many elements made of three coordinates.
template <class Element>
CxmlElement* ReadCoordinates(CtbmlParser& parser, CxmlElement& read, Element* element) {
  // Callers pass the result of Place straight in, so a refused placement arrives here as null and
  // is handed on without reading anything.
  if (element == nullptr) return nullptr;
  // The names and setters are looked up in Element, so a class that uses this has to offer all
  // six, either itself or by inheritance. Store takes the setter as an auto parameter and so
  // accepts one declared in a base class. A coordinate missing from the file leaves the element's
  // initial value.
  ReadAttributes<Element>(parser, read, *element,
                          {{Element::kAttrX, Store<Element, &Element::SetX, Real>},
                           {Element::kAttrY, Store<Element, &Element::SetY, Real>},
                           {Element::kAttrZ, Store<Element, &Element::SetZ, Real>}});
  return element;
}

}  // namespace

CtbmlParser::CtbmlParser() = default;
CtbmlParser::~CtbmlParser() = default;

// Turns the element read into its typed counterpart by a linear search for its tag. A tag that is
// in no row goes to the base parser. A new element class needs a builder and a row in the table;
// without the row its builder is not reached and its elements are left to the base class.
CxmlElement* CtbmlParser::CreateElement(CxmlElement* element, CxmlElement* parent) {
  using Factory = CxmlElement* (CtbmlParser::*)(CxmlElement*, CxmlElement*);
  struct TagRow {
    // Bound to the static strings of the element classes when the function first runs. The table
    // is built once and shared by later calls, whichever parser object makes them.
    const std::string& tag;
    Factory build;
  };
  // Compared in this order, the first equal tag wins.
  static const TagRow kTags[] = {
      {CtbmlProject::kTag, &CtbmlParser::BuildProject},
      {CtbmlLocator::kTag, &CtbmlParser::BuildLocator},
      {CtbmlPosition::kTag, &CtbmlParser::BuildPosition},
      {CtbmlColor::kTag, &CtbmlParser::BuildColor},
      {CtbmlReferenceSystem::kTag, &CtbmlParser::BuildReferenceSystem},
      {CtbmlReferenceDistance::kTag, &CtbmlParser::BuildReferenceDistance},
      {CtbmlReferenceAxis::kTag, &CtbmlParser::BuildReferenceAxis},
      {CtbmlPlaneRelation::kTag, &CtbmlParser::BuildPlaneRelation},
      {CtbmlCameraConstraint::kTag, &CtbmlParser::BuildCameraConstraint},
      {CtbmlCameraInfo::kTag, &CtbmlParser::BuildCameraInfo},
      {CtbmlShot::kTag, &CtbmlParser::BuildShot},
      {CtbmlTimeRange::kTag, &CtbmlParser::BuildTimeRange},
      {CtbmlImagePlane::kTag, &CtbmlParser::BuildImagePlane},
      {CtbmlMaskPlane::kTag, &CtbmlParser::BuildMaskPlane},
      {CtbmlImageFrame::kTag, &CtbmlParser::BuildImageFrame},
      {CtbmlMarker::kTag, &CtbmlParser::BuildMarker},
      {CtbmlTrackingPattern::kTag, &CtbmlParser::BuildTrackingPattern},
      {CtbmlTrackingArea::kTag, &CtbmlParser::BuildTrackingArea},
      {CtbmlRectangle::kTag, &CtbmlParser::BuildRectangle},
      {CtbmlContourMask::kTag, &CtbmlParser::BuildContourMask},
      {CtbmlURLAddress::kTag, &CtbmlParser::BuildURLAddress},
      {CtbmlEqualizationFunction::kTag, &CtbmlParser::BuildEqualizationFunction},
      {CtbmlPairEqualizationFunc::kTag, &CtbmlParser::BuildPairEqualizationFunc},
      {CtbmlLookupTable::kTag, &CtbmlParser::BuildLookupTable},
      {CtbmlCameraFrame::kTag, &CtbmlParser::BuildCameraFrame},
      {CtbmlHotSpot::kTag, &CtbmlParser::BuildHotSpot},
      {CtbmlRenderArea::kTag, &CtbmlParser::BuildRenderArea},
      {CtbmlMosaic::kTag, &CtbmlParser::BuildMosaic},
      {CtbmlStitching::kTag, &CtbmlParser::BuildStitching},
      {CtbmlHorizon::kTag, &CtbmlParser::BuildHorizon},
      {CtbmlPanorama::kTag, &CtbmlParser::BuildPanorama},
      {CtbmlRuler::kTag, &CtbmlParser::BuildRuler},
      {CtbmlSceneObject::kTag, &CtbmlParser::BuildSceneObject},
      {CtbmlMesh::kTag, &CtbmlParser::BuildMesh},
      {CtbmlVertex::kTag, &CtbmlParser::BuildVertex},
      {CtbmlNormal::kTag, &CtbmlParser::BuildNormal},
      {CtbmlTextureCoordinate::kTag, &CtbmlParser::BuildTextureCoordinate},
      {CtbmlFace::kTag, &CtbmlParser::BuildFace},
      {CtbmlSharpEdge::kTag, &CtbmlParser::BuildSharpEdge},
      {CtbmlMaterialGroup::kTag, &CtbmlParser::BuildMaterialGroup},
      {CtbmlMaterial::kTag, &CtbmlParser::BuildMaterial},
      {CtbmlTextureMap::kTag, &CtbmlParser::BuildTextureMap},
      {CtbmlTransform::kTag, &CtbmlParser::BuildTransform},
      {CtbmlTranslation::kTag, &CtbmlParser::BuildTranslation},
      {CtbmlRotation::kTag, &CtbmlParser::BuildRotation},
      {CtbmlRotationPivot::kTag, &CtbmlParser::BuildRotationPivot},
      {CtbmlRotationCompensation::kTag, &CtbmlParser::BuildRotationCompensation},
      {CtbmlRotationAxis::kTag, &CtbmlParser::BuildRotationAxis},
      {CtbmlScaling::kTag, &CtbmlParser::BuildScaling},
      {CtbmlScalingPivot::kTag, &CtbmlParser::BuildScalingPivot},
      {CtbmlScalingCompensation::kTag, &CtbmlParser::BuildScalingCompensation},
      {CtbmlPreferences::kTag, &CtbmlParser::BuildPreferences},
      {CtbmlIntegerValue::kTag, &CtbmlParser::BuildIntegerValue},
      {CtbmlBooleanValue::kTag, &CtbmlParser::BuildBooleanValue},
      {CtbmlRealValue::kTag, &CtbmlParser::BuildRealValue},
      {CtbmlStringValue::kTag, &CtbmlParser::BuildStringValue},
      {CtbmlColorValue::kTag, &CtbmlParser::BuildColorValue},
      {CtbmlBinaryObject::kTag, &CtbmlParser::BuildBinaryObject},
  };
  // The builders dereference the element without a test of their own, so this check has to stay
  // ahead of the search.
  if (element == nullptr) return nullptr;
  for (const TagRow& row : kTags) {
    // A match returns at once, even when the builder gives null. A refused element is therefore
    // not offered to the base parser, which might otherwise build it in generic form.
    if (element->GetTag() == row.tag) return (this->*row.build)(element, parent);
  }
  return CxmlParser::CreateElement(element, parent);
}

// Chooses between three placements. Under a parent the project is a plain child, since no parent
// class here has a typed operation for it. At the top of a CtbmlDocument the document creates its
// own project through CreateProject. At the top of another document Place makes it the root.
CxmlElement* CtbmlParser::BuildProject(CxmlElement* element, CxmlElement* parent) {
  CtbmlProject* project = nullptr;
  if (parent != nullptr) {
    project = CtbmlAttachNewChild<CtbmlProject>(*parent);
  } else if (CtbmlDocument* document = TargetOf(*this)) {
    // A document that has its root already takes no second project: it is refused here, with
    // everything nested in it, rather than built where nothing would own it.
    if (document->GetRoot() != nullptr) return nullptr;
    project = document->CreateProject();
  } else {
    // Reached with a plain document or with none at all, and Place tests for both. The rule list
    // can be empty because rules are consulted just when there is a parent.
    project = Place<CtbmlProject>(nullptr, m_document, {});
  }
  if (project == nullptr) return nullptr;
  // The version is kept as text, next to the application and the path. It is neither taken apart
  // nor compared here, so a file of a different version is read by the same rules.
  ReadAttributes<CtbmlProject>(
      *this, *element, *project,
      {{CtbmlProject::kAttrV, Store<CtbmlProject, &CtbmlProject::SetVersion, Text>},
       {CtbmlProject::kAttrApp, Store<CtbmlProject, &CtbmlProject::SetApplication, Text>},
       {CtbmlProject::kAttrPath, Store<CtbmlProject, &CtbmlProject::SetPath, Text>},
       {CtbmlProject::kAttrWrs, Store<CtbmlProject, &CtbmlProject::SetWrs, Int>}});
  return project;
}

// Other elements name a locator by number, as BuildReferenceDistance does for two of them, so the
// id goes through StoreId, which also enters the locator in the document's map. A locator without
// an id attribute is still built, but it is not in the map.
CxmlElement* CtbmlParser::BuildLocator(CxmlElement* element, CxmlElement* parent) {
  auto* locator = Place<CtbmlLocator>(
      parent, m_document,
      {{CtbmlProject::kTag, &MakeUnder<CtbmlProject, CtbmlLocator, &CtbmlProject::AddLocator>}});
  // Stopping here keeps a refused element from being registered: StoreId runs during the attribute
  // pass, which is not reached. The other builders that register ids rely on the same order.
  if (locator == nullptr) return nullptr;
  ReadAttributes<CtbmlLocator>(
      *this, *element, *locator,
      {{CtbmlLocator::kAttrI, StoreId<CtbmlLocator, &CtbmlDocument::RegisterLocator>},
       {CtbmlLocator::kAttrN, Store<CtbmlLocator, &CtbmlLocator::SetName, Text>},
       {CtbmlLocator::kAttrU, Store<CtbmlLocator, &CtbmlLocator::SetU, &CtbmlLocator::StringToU>},
       {CtbmlLocator::kAttrA, Store<CtbmlLocator, &CtbmlLocator::SetA, Bool>},
       {CtbmlLocator::kAttrD, Store<CtbmlLocator, &CtbmlLocator::SetD, Bool>}});
  return locator;
}

// Place is evaluated as an argument, before ReadCoordinates runs, so the position already hangs in
// the tree when its coordinates are set. The locator is the one typed parent; under another parent
// the position becomes a plain child with the same coordinates.
CxmlElement* CtbmlParser::BuildPosition(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlPosition>(
          parent, m_document,
          {{CtbmlLocator::kTag,
            &MakeUnder<CtbmlLocator, CtbmlPosition, &CtbmlLocator::CreatePosition>}}));
}

// A color can belong to a locator or to a material. Under a material the first rule's tag does not
// match, the second one does, and CtbmlMaterial::CreateColor makes the element.
CxmlElement* CtbmlParser::BuildColor(CxmlElement* element, CxmlElement* parent) {
  auto* color = Place<CtbmlColor>(
      parent, m_document,
      {{CtbmlLocator::kTag, &MakeUnder<CtbmlLocator, CtbmlColor, &CtbmlLocator::CreateColor>},
       {CtbmlMaterial::kTag, &MakeUnder<CtbmlMaterial, CtbmlColor, &CtbmlMaterial::CreateColor>}});
  if (color == nullptr) return nullptr;
  // The channels go through Byte, so each one ends up between 0 and 255, and a larger number wraps
  // without being reported.
  ReadAttributes<CtbmlColor>(*this, *element, *color,
                             {{CtbmlColor::kAttrR, Store<CtbmlColor, &CtbmlColor::SetRed, Byte>},
                              {CtbmlColor::kAttrG, Store<CtbmlColor, &CtbmlColor::SetGreen, Byte>},
                              {CtbmlColor::kAttrB, Store<CtbmlColor, &CtbmlColor::SetBlue, Byte>}});
  return color;
}

// Entered in the document's map by id. The origin locator is held as a number and is not looked up
// by this builder, so it makes no difference here whether the locators stand before or after the
// system in the file.
CxmlElement* CtbmlParser::BuildReferenceSystem(CxmlElement* element, CxmlElement* parent) {
  auto* system = Place<CtbmlReferenceSystem>(
      parent, m_document,
      {{CtbmlProject::kTag,
        &MakeUnder<CtbmlProject, CtbmlReferenceSystem, &CtbmlProject::AddReferenceSystem>}});
  if (system == nullptr) return nullptr;
  ReadAttributes<CtbmlReferenceSystem>(
      *this, *element, *system,
      {{CtbmlReferenceSystem::kAttrI,
        StoreId<CtbmlReferenceSystem, &CtbmlDocument::RegisterReferenceSystem>},
       {CtbmlReferenceSystem::kAttrN,
        Store<CtbmlReferenceSystem, &CtbmlReferenceSystem::SetName, Text>},
       {CtbmlReferenceSystem::kAttrL0,
        Store<CtbmlReferenceSystem, &CtbmlReferenceSystem::SetOriginLocatorId, Int>}});
  return system;
}

// The two ends of the distance are locator ids, stored as read. Whether they name known locators,
// or two different ones, is not tested here; code that uses the distance has to look them up.
CxmlElement* CtbmlParser::BuildReferenceDistance(CxmlElement* element, CxmlElement* parent) {
  auto* distance = Place<CtbmlReferenceDistance>(
      parent, m_document,
      {{CtbmlReferenceSystem::kTag, &MakeUnder<CtbmlReferenceSystem, CtbmlReferenceDistance,
                                               &CtbmlReferenceSystem::CreateReferenceDistance>}});
  if (distance == nullptr) return nullptr;
  ReadAttributes<CtbmlReferenceDistance>(
      *this, *element, *distance,
      {{CtbmlReferenceDistance::kAttrD,
        Store<CtbmlReferenceDistance, &CtbmlReferenceDistance::SetDistance, Real>},
       {CtbmlReferenceDistance::kAttrL1,
        Store<CtbmlReferenceDistance, &CtbmlReferenceDistance::SetLocator1Id, Int>},
       {CtbmlReferenceDistance::kAttrL2,
        Store<CtbmlReferenceDistance, &CtbmlReferenceDistance::SetLocator2Id, Int>}});
  return distance;
}

// StringToAxis is this class's own function. The plane relation and the camera constraint have
// functions of the same name in their classes, so a change to the axis words here does not reach
// those two.
CxmlElement* CtbmlParser::BuildReferenceAxis(CxmlElement* element, CxmlElement* parent) {
  auto* axis = Place<CtbmlReferenceAxis>(
      parent, m_document,
      {{CtbmlReferenceSystem::kTag, &MakeUnder<CtbmlReferenceSystem, CtbmlReferenceAxis,
                                               &CtbmlReferenceSystem::AddReferenceAxis>}});
  if (axis == nullptr) return nullptr;
  ReadAttributes<CtbmlReferenceAxis>(
      *this, *element, *axis,
      {{CtbmlReferenceAxis::kAttrA,
        Store<CtbmlReferenceAxis, &CtbmlReferenceAxis::SetAxis, &CtbmlReferenceAxis::StringToAxis>},
       {CtbmlReferenceAxis::kAttrL1,
        Store<CtbmlReferenceAxis, &CtbmlReferenceAxis::SetLocator1Id, Int>},
       {CtbmlReferenceAxis::kAttrL2,
        Store<CtbmlReferenceAxis, &CtbmlReferenceAxis::SetLocator2Id, Int>},
       {CtbmlReferenceAxis::kAttrL3,
        Store<CtbmlReferenceAxis, &CtbmlReferenceAxis::SetLocator3Id, Int>}});
  return axis;
}

// The locator list is added one number at a time, so a relation over locators 2, 5 and 6 leads to
// three AddLocatorNumber calls in that order. The reference system is held by id, like the
// locators, and is not resolved here.
CxmlElement* CtbmlParser::BuildPlaneRelation(CxmlElement* element, CxmlElement* parent) {
  auto* relation = Place<CtbmlPlaneRelation>(
      parent, m_document,
      {{CtbmlProject::kTag,
        &MakeUnder<CtbmlProject, CtbmlPlaneRelation, &CtbmlProject::AddPlaneRelation>}});
  if (relation == nullptr) return nullptr;
  ReadAttributes<CtbmlPlaneRelation>(
      *this, *element, *relation,
      {{CtbmlPlaneRelation::kAttrN, Store<CtbmlPlaneRelation, &CtbmlPlaneRelation::SetName, Text>},
       {CtbmlPlaneRelation::kAttrRs,
        Store<CtbmlPlaneRelation, &CtbmlPlaneRelation::SetReferenceSystemId, Int>},
       {CtbmlPlaneRelation::kAttrA,
        Store<CtbmlPlaneRelation, &CtbmlPlaneRelation::SetAxis, &CtbmlPlaneRelation::StringToAxis>},
       {CtbmlPlaneRelation::kAttrIs,
        Store<CtbmlPlaneRelation, &CtbmlPlaneRelation::SetIs, &CtbmlPlaneRelation::StringToIs>},
       {CtbmlPlaneRelation::kAttrV, Store<CtbmlPlaneRelation, &CtbmlPlaneRelation::SetV, Real>},
       {CtbmlPlaneRelation::kAttrLl,
        StoreList<CtbmlPlaneRelation, &CtbmlPlaneRelation::AddLocatorNumber>},
       {CtbmlPlaneRelation::kAttrEf, Store<CtbmlPlaneRelation, &CtbmlPlaneRelation::SetEf, Bool>}});
  return relation;
}

// The typed parent is the camera info, not the project: a constraint directly under a project
// becomes a plain child, and AddCameraConstraint is not called. Time ranges nested in a constraint
// are added to it by BuildTimeRange.
CxmlElement* CtbmlParser::BuildCameraConstraint(CxmlElement* element, CxmlElement* parent) {
  auto* constraint = Place<CtbmlCameraConstraint>(
      parent, m_document,
      {{CtbmlCameraInfo::kTag, &MakeUnder<CtbmlCameraInfo, CtbmlCameraConstraint,
                                          &CtbmlCameraInfo::AddCameraConstraint>}});
  if (constraint == nullptr) return nullptr;
  ReadAttributes<CtbmlCameraConstraint>(
      *this, *element, *constraint,
      {{CtbmlCameraConstraint::kAttrN,
        Store<CtbmlCameraConstraint, &CtbmlCameraConstraint::SetName, Text>},
       {CtbmlCameraConstraint::kAttrK, Store<CtbmlCameraConstraint, &CtbmlCameraConstraint::SetKind,
                                             &CtbmlCameraConstraint::StringToKind>},
       {CtbmlCameraConstraint::kAttrIs, Store<CtbmlCameraConstraint, &CtbmlCameraConstraint::SetIs,
                                              &CtbmlCameraConstraint::StringToIs>},
       {CtbmlCameraConstraint::kAttrFovx,
        Store<CtbmlCameraConstraint, &CtbmlCameraConstraint::SetFovX, Real>},
       {CtbmlCameraConstraint::kAttrA, Store<CtbmlCameraConstraint, &CtbmlCameraConstraint::SetAxis,
                                             &CtbmlCameraConstraint::StringToAxis>},
       {CtbmlCameraConstraint::kAttrEf,
        Store<CtbmlCameraConstraint, &CtbmlCameraConstraint::SetEf, Bool>}});
  return constraint;
}

// Film back, field of view, distortion and principal point each have a status word beside their
// numbers. The two are stored independently, so a number is kept whatever its status says, and
// code that uses it has to look at the status too. Shots and mosaics name a camera info by id, and
// the id is entered in the document's map.
CxmlElement* CtbmlParser::BuildCameraInfo(CxmlElement* element, CxmlElement* parent) {
  auto* info = Place<CtbmlCameraInfo>(
      parent, m_document,
      {{CtbmlProject::kTag,
        &MakeUnder<CtbmlProject, CtbmlCameraInfo, &CtbmlProject::AddCameraInfo>}});
  if (info == nullptr) return nullptr;
  ReadAttributes<CtbmlCameraInfo>(
      *this, *element, *info,
      {{CtbmlCameraInfo::kAttrI, StoreId<CtbmlCameraInfo, &CtbmlDocument::RegisterCameraInfo>},
       {CtbmlCameraInfo::kAttrN, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetName, Text>},
       {CtbmlCameraInfo::kAttrSw, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetSw, Int>},
       {CtbmlCameraInfo::kAttrSh, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetSh, Int>},
       {CtbmlCameraInfo::kAttrFbs, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetFilmBackStatus,
                                         &CtbmlCameraInfo::StringToFilmBackStatus>},
       {CtbmlCameraInfo::kAttrFbw,
        Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetFilmBackWidth, Real>},
       {CtbmlCameraInfo::kAttrFbh,
        Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetFilmBackHeight, Real>},
       {CtbmlCameraInfo::kAttrFovs, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetFovStatus,
                                          &CtbmlCameraInfo::StringToFovStatus>},
       {CtbmlCameraInfo::kAttrFovx, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetFovX, Real>},
       {CtbmlCameraInfo::kAttrDs, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetDistortionStatus,
                                        &CtbmlCameraInfo::StringToDistortionStatus>},
       {CtbmlCameraInfo::kAttrRd, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetRd, Real>},
       {CtbmlCameraInfo::kAttrHd, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetHd, Real>},
       {CtbmlCameraInfo::kAttrPps, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetPrincipalPointStatus,
                                         &CtbmlCameraInfo::StringToPrincipalPointStatus>},
       {CtbmlCameraInfo::kAttrPpx,
        Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetPrincipalPointX, Real>},
       {CtbmlCameraInfo::kAttrPpy,
        Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetPrincipalPointY, Real>},
       {CtbmlCameraInfo::kAttrA, Store<CtbmlCameraInfo, &CtbmlCameraInfo::SetAspectRatio, Real>}});
  return info;
}

// Registered by id because mosaics and stitchings refer to shots by number. The shot's own link to
// its camera info is a number as well, stored without a lookup. Image planes, mask planes, time
// ranges and camera frames reach the shot later as nested elements.
CxmlElement* CtbmlParser::BuildShot(CxmlElement* element, CxmlElement* parent) {
  auto* shot = Place<CtbmlShot>(
      parent, m_document,
      {{CtbmlProject::kTag, &MakeUnder<CtbmlProject, CtbmlShot, &CtbmlProject::AddShot>}});
  if (shot == nullptr) return nullptr;
  ReadAttributes<CtbmlShot>(
      *this, *element, *shot,
      {{CtbmlShot::kAttrI, StoreId<CtbmlShot, &CtbmlDocument::RegisterShot>},
       {CtbmlShot::kAttrN, Store<CtbmlShot, &CtbmlShot::SetName, Text>},
       {CtbmlShot::kAttrCi, Store<CtbmlShot, &CtbmlShot::SetCameraInfoId, Int>},
       {CtbmlShot::kAttrW, Store<CtbmlShot, &CtbmlShot::SetWidth, Int>},
       {CtbmlShot::kAttrH, Store<CtbmlShot, &CtbmlShot::SetHeight, Int>},
       {CtbmlShot::kAttrVup,
        Store<CtbmlShot, &CtbmlShot::SetOrientation, &CtbmlShot::StringToOrientation>},
       {CtbmlShot::kAttrZ, Store<CtbmlShot, &CtbmlShot::SetZ, Real>},
       {CtbmlShot::kAttrTf, Store<CtbmlShot, &CtbmlShot::SetTf, Bool>},
       {CtbmlShot::kAttrRow, Store<CtbmlShot, &CtbmlShot::SetRow, Real>},
       {CtbmlShot::kAttrCol, Store<CtbmlShot, &CtbmlShot::SetColumn, Real>}});
  return shot;
}

// Three classes can hold a time range, under operations of different names: project and shot have
// CreateTimeRange, the camera constraint has AddTimeRange. The parent's tag decides which of them
// runs.
CxmlElement* CtbmlParser::BuildTimeRange(CxmlElement* element, CxmlElement* parent) {
  auto* range = Place<CtbmlTimeRange>(
      parent, m_document,
      {{CtbmlProject::kTag,
        &MakeUnder<CtbmlProject, CtbmlTimeRange, &CtbmlProject::CreateTimeRange>},
       {CtbmlCameraConstraint::kTag,
        &MakeUnder<CtbmlCameraConstraint, CtbmlTimeRange, &CtbmlCameraConstraint::AddTimeRange>},
       {CtbmlShot::kTag, &MakeUnder<CtbmlShot, CtbmlTimeRange, &CtbmlShot::CreateTimeRange>}});
  if (range == nullptr) return nullptr;
  // Time and duration are whole numbers, taken over as written. No end is computed from them, and
  // no unit is converted.
  ReadAttributes<CtbmlTimeRange>(
      *this, *element, *range,
      {{CtbmlTimeRange::kAttrT, Store<CtbmlTimeRange, &CtbmlTimeRange::SetTime, Int>},
       {CtbmlTimeRange::kAttrD, Store<CtbmlTimeRange, &CtbmlTimeRange::SetDuration, Int>}});
  return range;
}

// Begin, end and step are stored as three separate whole numbers, and their relation is not tested
// here. The image file is kept as text and is not opened while parsing.
CxmlElement* CtbmlParser::BuildImagePlane(CxmlElement* element, CxmlElement* parent) {
  auto* plane = Place<CtbmlImagePlane>(
      parent, m_document,
      {{CtbmlShot::kTag, &MakeUnder<CtbmlShot, CtbmlImagePlane, &CtbmlShot::CreateImagePlane>}});
  if (plane == nullptr) return nullptr;
  ReadAttributes<CtbmlImagePlane>(
      *this, *element, *plane,
      {{CtbmlImagePlane::kAttrK, Store<CtbmlImagePlane, &CtbmlImagePlane::SetProjection,
                                       &CtbmlImagePlane::StringToProjection>},
       {CtbmlImagePlane::kAttrImg, Store<CtbmlImagePlane, &CtbmlImagePlane::SetImageFile, Text>},
       {CtbmlImagePlane::kAttrB, Store<CtbmlImagePlane, &CtbmlImagePlane::SetBegin, Int>},
       {CtbmlImagePlane::kAttrE, Store<CtbmlImagePlane, &CtbmlImagePlane::SetEnd, Int>},
       {CtbmlImagePlane::kAttrS, Store<CtbmlImagePlane, &CtbmlImagePlane::SetStep, Int>},
       {CtbmlImagePlane::kAttrIm,
        Store<CtbmlImagePlane, &CtbmlImagePlane::SetIm, &CtbmlImagePlane::StringToIm>},
       {CtbmlImagePlane::kAttrG, Store<CtbmlImagePlane, &CtbmlImagePlane::SetG, Real>}});
  return plane;
}

// Reads file, begin, end and step much as BuildImagePlane does, but through the names and setters
// of its own class. A change to how one plane reads its range therefore has to be made in the
// other as well if they are to stay alike.
CxmlElement* CtbmlParser::BuildMaskPlane(CxmlElement* element, CxmlElement* parent) {
  auto* plane = Place<CtbmlMaskPlane>(
      parent, m_document,
      {{CtbmlShot::kTag, &MakeUnder<CtbmlShot, CtbmlMaskPlane, &CtbmlShot::CreateMaskPlane>}});
  if (plane == nullptr) return nullptr;
  ReadAttributes<CtbmlMaskPlane>(
      *this, *element, *plane,
      {{CtbmlMaskPlane::kAttrImg, Store<CtbmlMaskPlane, &CtbmlMaskPlane::SetImageFile, Text>},
       {CtbmlMaskPlane::kAttrB, Store<CtbmlMaskPlane, &CtbmlMaskPlane::SetBegin, Int>},
       {CtbmlMaskPlane::kAttrE, Store<CtbmlMaskPlane, &CtbmlMaskPlane::SetEnd, Int>},
       {CtbmlMaskPlane::kAttrS, Store<CtbmlMaskPlane, &CtbmlMaskPlane::SetStep, Int>},
       {CtbmlMaskPlane::kAttrIm,
        Store<CtbmlMaskPlane, &CtbmlMaskPlane::SetIm, &CtbmlMaskPlane::StringToIm>},
       {CtbmlMaskPlane::kAttrV, Store<CtbmlMaskPlane, &CtbmlMaskPlane::SetValue, Bool>},
       {CtbmlMaskPlane::kAttrC,
        Store<CtbmlMaskPlane, &CtbmlMaskPlane::SetChannel, &CtbmlMaskPlane::StringToChannel>}});
  return plane;
}

// An image plane is the one typed parent. A mask plane is in no rule, so a frame written under it
// becomes a plain child. Markers and contour masks nested in the frame are added through it by
// their own builders.
CxmlElement* CtbmlParser::BuildImageFrame(CxmlElement* element, CxmlElement* parent) {
  auto* frame = Place<CtbmlImageFrame>(
      parent, m_document,
      {{CtbmlImagePlane::kTag,
        &MakeUnder<CtbmlImagePlane, CtbmlImageFrame, &CtbmlImagePlane::AddImageFrame>}});
  if (frame == nullptr) return nullptr;
  ReadAttributes<CtbmlImageFrame>(
      *this, *element, *frame,
      {{CtbmlImageFrame::kAttrT, Store<CtbmlImageFrame, &CtbmlImageFrame::SetTime, Int>},
       {CtbmlImageFrame::kAttrF,
        Store<CtbmlImageFrame, &CtbmlImageFrame::SetFace, &CtbmlImageFrame::StringToFace>},
       {CtbmlImageFrame::kAttrRl, Store<CtbmlImageFrame, &CtbmlImageFrame::SetRl, Int>}});
  return frame;
}

// The id goes through Store and not StoreId, so markers are in no document map. Equal marker ids
// in several frames therefore do not meet under one key, unlike the ids of locators or shots.
CxmlElement* CtbmlParser::BuildMarker(CxmlElement* element, CxmlElement* parent) {
  auto* marker =
      Place<CtbmlMarker>(parent, m_document,
                         {{CtbmlImageFrame::kTag,
                           &MakeUnder<CtbmlImageFrame, CtbmlMarker, &CtbmlImageFrame::AddMarker>}});
  if (marker == nullptr) return nullptr;
  ReadAttributes<CtbmlMarker>(
      *this, *element, *marker,
      {{CtbmlMarker::kAttrI, Store<CtbmlMarker, &CtbmlMarker::SetId, Int>},
       {CtbmlMarker::kAttrK, Store<CtbmlMarker, &CtbmlMarker::SetKind, &CtbmlMarker::StringToKind>},
       {CtbmlMarker::kAttrX, Store<CtbmlMarker, &CtbmlMarker::SetX, Real>},
       {CtbmlMarker::kAttrY, Store<CtbmlMarker, &CtbmlMarker::SetY, Real>},
       {CtbmlMarker::kAttrRe, Store<CtbmlMarker, &CtbmlMarker::SetRe, Real>},
       {CtbmlMarker::kAttrTt, Store<CtbmlMarker, &CtbmlMarker::SetTt, Real>},
       {CtbmlMarker::kAttrTm,
        Store<CtbmlMarker, &CtbmlMarker::SetTrackingMode, &CtbmlMarker::StringToTrackingMode>},
       {CtbmlMarker::kAttrCf, Store<CtbmlMarker, &CtbmlMarker::SetCf, Bool>},
       {CtbmlMarker::kAttrCs, Store<CtbmlMarker, &CtbmlMarker::SetCs, Real>}});
  return marker;
}

// The rectangle of a pattern is not an attribute of it but a nested element, which BuildRectangle
// adds. The one attribute known here is read as unsigned.
CxmlElement* CtbmlParser::BuildTrackingPattern(CxmlElement* element, CxmlElement* parent) {
  auto* pattern = Place<CtbmlTrackingPattern>(
      parent, m_document,
      {{CtbmlMarker::kTag,
        &MakeUnder<CtbmlMarker, CtbmlTrackingPattern, &CtbmlMarker::CreateTrackingPattern>}});
  if (pattern == nullptr) return nullptr;
  ReadAttributes<CtbmlTrackingPattern>(
      *this, *element, *pattern,
      {{CtbmlTrackingPattern::kAttrO,
        Store<CtbmlTrackingPattern, &CtbmlTrackingPattern::SetO, UInt>}});
  return pattern;
}

// Built like the tracking pattern, but with a tag, a class and a marker operation of its own, so a
// marker can be given a pattern and an area side by side.
CxmlElement* CtbmlParser::BuildTrackingArea(CxmlElement* element, CxmlElement* parent) {
  auto* area = Place<CtbmlTrackingArea>(
      parent, m_document,
      {{CtbmlMarker::kTag,
        &MakeUnder<CtbmlMarker, CtbmlTrackingArea, &CtbmlMarker::CreateTrackingArea>}});
  if (area == nullptr) return nullptr;
  ReadAttributes<CtbmlTrackingArea>(
      *this, *element, *area,
      {{CtbmlTrackingArea::kAttrO, Store<CtbmlTrackingArea, &CtbmlTrackingArea::SetO, UInt>}});
  return area;
}

// Pattern and area have different tags but share CreateRectangle, which is a member of
// CtbmlTrackingBox. That takes two rules, one for each tag, both casting to the shared class. The
// render area has a CreateRectangle of its own.
CxmlElement* CtbmlParser::BuildRectangle(CxmlElement* element, CxmlElement* parent) {
  auto* rectangle = Place<CtbmlRectangle>(
      parent, m_document,
      {{CtbmlTrackingPattern::kTag,
        &MakeUnder<CtbmlTrackingBox, CtbmlRectangle, &CtbmlTrackingBox::CreateRectangle>},
       {CtbmlTrackingArea::kTag,
        &MakeUnder<CtbmlTrackingBox, CtbmlRectangle, &CtbmlTrackingBox::CreateRectangle>},
       {CtbmlRenderArea::kTag,
        &MakeUnder<CtbmlRenderArea, CtbmlRectangle, &CtbmlRenderArea::CreateRectangle>}});
  if (rectangle == nullptr) return nullptr;
  // The four values are edges, not a corner with a size, and they are stored without being put in
  // order. The name constants are local to each class: kAttrT sets the top here, while in a time
  // range or an image frame it sets the time.
  ReadAttributes<CtbmlRectangle>(
      *this, *element, *rectangle,
      {{CtbmlRectangle::kAttrL, Store<CtbmlRectangle, &CtbmlRectangle::SetLeft, Real>},
       {CtbmlRectangle::kAttrR, Store<CtbmlRectangle, &CtbmlRectangle::SetRight, Real>},
       {CtbmlRectangle::kAttrT, Store<CtbmlRectangle, &CtbmlRectangle::SetTop, Real>},
       {CtbmlRectangle::kAttrB, Store<CtbmlRectangle, &CtbmlRectangle::SetBottom, Real>}});
  return rectangle;
}

// Masks of image frames and masks of hot spots are entered in the same document map, so their ids
// share one range of numbers. The outline follows as nested vertices, which BuildVertex adds.
CxmlElement* CtbmlParser::BuildContourMask(CxmlElement* element, CxmlElement* parent) {
  auto* mask = Place<CtbmlContourMask>(
      parent, m_document,
      {{CtbmlImageFrame::kTag,
        &MakeUnder<CtbmlImageFrame, CtbmlContourMask, &CtbmlImageFrame::AddContourMask>},
       {CtbmlHotSpot::kTag,
        &MakeUnder<CtbmlHotSpot, CtbmlContourMask, &CtbmlHotSpot::CreateContourMask>}});
  if (mask == nullptr) return nullptr;
  ReadAttributes<CtbmlContourMask>(
      *this, *element, *mask,
      {{CtbmlContourMask::kAttrI, StoreId<CtbmlContourMask, &CtbmlDocument::RegisterContourMask>},
       {CtbmlContourMask::kAttrN, Store<CtbmlContourMask, &CtbmlContourMask::SetName, Text>},
       {CtbmlContourMask::kAttrT,
        Store<CtbmlContourMask, &CtbmlContourMask::SetType, &CtbmlContourMask::StringToType>},
       {CtbmlContourMask::kAttrV, Store<CtbmlContourMask, &CtbmlContourMask::SetV, Bool>}});
  return mask;
}

// The type is a keyword and the address is plain text. The address is stored as written; it is not
// split up, checked or opened while parsing.
CxmlElement* CtbmlParser::BuildURLAddress(CxmlElement* element, CxmlElement* parent) {
  auto* address = Place<CtbmlURLAddress>(
      parent, m_document,
      {{CtbmlHotSpot::kTag,
        &MakeUnder<CtbmlHotSpot, CtbmlURLAddress, &CtbmlHotSpot::CreateURLAddress>}});
  if (address == nullptr) return nullptr;
  ReadAttributes<CtbmlURLAddress>(
      *this, *element, *address,
      {{CtbmlURLAddress::kAttrT,
        Store<CtbmlURLAddress, &CtbmlURLAddress::SetType, &CtbmlURLAddress::StringToType>},
       {CtbmlURLAddress::kAttrA, Store<CtbmlURLAddress, &CtbmlURLAddress::SetAddress, Text>}});
  return address;
}

// The first step of a chain: pair functions hang under this element, and lookup tables hang under
// the pairs. Even as a plain child of some other parent it is still a CtbmlEqualizationFunction,
// so pairs nested in it can be added through its typed operation.
CxmlElement* CtbmlParser::BuildEqualizationFunction(CxmlElement* element, CxmlElement* parent) {
  auto* function = Place<CtbmlEqualizationFunction>(
      parent, m_document,
      {{CtbmlImagePlane::kTag, &MakeUnder<CtbmlImagePlane, CtbmlEqualizationFunction,
                                          &CtbmlImagePlane::CreateEqualizationFunction>}});
  if (function == nullptr) return nullptr;
  ReadAttributes<CtbmlEqualizationFunction>(
      *this, *element, *function,
      {{CtbmlEqualizationFunction::kAttrB,
        Store<CtbmlEqualizationFunction, &CtbmlEqualizationFunction::SetB, Real>}});
  return function;
}

// Registered by id although it stands three levels below a shot, under the image plane and the
// equalization function, so it can be found through the document without walking the tree.
CxmlElement* CtbmlParser::BuildPairEqualizationFunc(CxmlElement* element, CxmlElement* parent) {
  auto* pair = Place<CtbmlPairEqualizationFunc>(
      parent, m_document,
      {{CtbmlEqualizationFunction::kTag,
        &MakeUnder<CtbmlEqualizationFunction, CtbmlPairEqualizationFunc,
                   &CtbmlEqualizationFunction::AddPairEqualizationFunc>}});
  if (pair == nullptr) return nullptr;
  ReadAttributes<CtbmlPairEqualizationFunc>(
      *this, *element, *pair,
      {{CtbmlPairEqualizationFunc::kAttrI,
        StoreId<CtbmlPairEqualizationFunc, &CtbmlDocument::RegisterPairEqualizationFunc>},
       {CtbmlPairEqualizationFunc::kAttrMl,
        Store<CtbmlPairEqualizationFunc, &CtbmlPairEqualizationFunc::SetMl, Real>},
       {CtbmlPairEqualizationFunc::kAttrW,
        Store<CtbmlPairEqualizationFunc, &CtbmlPairEqualizationFunc::SetWidth, Int>},
       {CtbmlPairEqualizationFunc::kAttrH,
        Store<CtbmlPairEqualizationFunc, &CtbmlPairEqualizationFunc::SetHeight, Int>},
       {CtbmlPairEqualizationFunc::kAttrX,
        Store<CtbmlPairEqualizationFunc, &CtbmlPairEqualizationFunc::SetX, Real>},
       {CtbmlPairEqualizationFunc::kAttrY,
        Store<CtbmlPairEqualizationFunc, &CtbmlPairEqualizationFunc::SetY, Real>},
       {CtbmlPairEqualizationFunc::kAttrDx,
        Store<CtbmlPairEqualizationFunc, &CtbmlPairEqualizationFunc::SetDx, Real>},
       {CtbmlPairEqualizationFunc::kAttrDy,
        Store<CtbmlPairEqualizationFunc, &CtbmlPairEqualizationFunc::SetDy, Real>}});
  return pair;
}

// The channel is the one attribute known here, and other attributes move across in generic form.
// StringToChannel is the table's own function, apart from the one of the same name in the mask
// plane.
CxmlElement* CtbmlParser::BuildLookupTable(CxmlElement* element, CxmlElement* parent) {
  auto* table = Place<CtbmlLookupTable>(
      parent, m_document,
      {{CtbmlPairEqualizationFunc::kTag, &MakeUnder<CtbmlPairEqualizationFunc, CtbmlLookupTable,
                                                    &CtbmlPairEqualizationFunc::AddLookupTable>}});
  if (table == nullptr) return nullptr;
  ReadAttributes<CtbmlLookupTable>(
      *this, *element, *table,
      {{CtbmlLookupTable::kAttrC, Store<CtbmlLookupTable, &CtbmlLookupTable::SetChannel,
                                        &CtbmlLookupTable::StringToChannel>}});
  return table;
}

// Project, shot and mosaic each have their own AddCameraFrame, so there are three rules for what
// looks like one operation. The frame's translation and rotation are not attributes: they arrive
// as nested elements and are attached by BuildTranslation and BuildRotation.
CxmlElement* CtbmlParser::BuildCameraFrame(CxmlElement* element, CxmlElement* parent) {
  auto* frame = Place<CtbmlCameraFrame>(
      parent, m_document,
      {{CtbmlProject::kTag,
        &MakeUnder<CtbmlProject, CtbmlCameraFrame, &CtbmlProject::AddCameraFrame>},
       {CtbmlShot::kTag, &MakeUnder<CtbmlShot, CtbmlCameraFrame, &CtbmlShot::AddCameraFrame>},
       {CtbmlMosaic::kTag,
        &MakeUnder<CtbmlMosaic, CtbmlCameraFrame, &CtbmlMosaic::AddCameraFrame>}});
  if (frame == nullptr) return nullptr;
  ReadAttributes<CtbmlCameraFrame>(
      *this, *element, *frame,
      {{CtbmlCameraFrame::kAttrN, Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetName, Text>},
       {CtbmlCameraFrame::kAttrT, Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetTime, Int>},
       {CtbmlCameraFrame::kAttrCf, Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetCf, Bool>},
       {CtbmlCameraFrame::kAttrFovx, Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetFovX, Real>},
       {CtbmlCameraFrame::kAttrRd, Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetRd, Real>},
       {CtbmlCameraFrame::kAttrHd, Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetHd, Real>},
       {CtbmlCameraFrame::kAttrPr, Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetPr, Real>},
       {CtbmlCameraFrame::kAttrPpx,
        Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetPrincipalPointX, Real>},
       {CtbmlCameraFrame::kAttrPpy,
        Store<CtbmlCameraFrame, &CtbmlCameraFrame::SetPrincipalPointY, Real>}});
  return frame;
}

// The target is given in two parts, a keyword for its kind and a name as text. The name is not
// resolved here, so it may refer to something that is read later. Pan, tilt and field of view are
// reals stored without any change of unit.
CxmlElement* CtbmlParser::BuildHotSpot(CxmlElement* element, CxmlElement* parent) {
  auto* spot = Place<CtbmlHotSpot>(
      parent, m_document,
      {{CtbmlMosaic::kTag, &MakeUnder<CtbmlMosaic, CtbmlHotSpot, &CtbmlMosaic::AddHotSpot>}});
  if (spot == nullptr) return nullptr;
  ReadAttributes<CtbmlHotSpot>(
      *this, *element, *spot,
      {{CtbmlHotSpot::kAttrD, Store<CtbmlHotSpot, &CtbmlHotSpot::SetD, Text>},
       {CtbmlHotSpot::kAttrTg,
        Store<CtbmlHotSpot, &CtbmlHotSpot::SetTarget, &CtbmlHotSpot::StringToTarget>},
       {CtbmlHotSpot::kAttrTn, Store<CtbmlHotSpot, &CtbmlHotSpot::SetTargetName, Text>},
       {CtbmlHotSpot::kAttrQt, Store<CtbmlHotSpot, &CtbmlHotSpot::SetQt, Bool>},
       {CtbmlHotSpot::kAttrC, Store<CtbmlHotSpot, &CtbmlHotSpot::SetC, Bool>},
       {CtbmlHotSpot::kAttrP, Store<CtbmlHotSpot, &CtbmlHotSpot::SetPan, Real>},
       {CtbmlHotSpot::kAttrT, Store<CtbmlHotSpot, &CtbmlHotSpot::SetTilt, Real>},
       {CtbmlHotSpot::kAttrF, Store<CtbmlHotSpot, &CtbmlHotSpot::SetFov, Real>}});
  return spot;
}

// Width and height are whole numbers held by the area itself. A nested rectangle is a separate
// element, and the two are not compared while parsing.
CxmlElement* CtbmlParser::BuildRenderArea(CxmlElement* element, CxmlElement* parent) {
  auto* area = Place<CtbmlRenderArea>(
      parent, m_document,
      {{CtbmlMosaic::kTag,
        &MakeUnder<CtbmlMosaic, CtbmlRenderArea, &CtbmlMosaic::CreateRenderArea>}});
  if (area == nullptr) return nullptr;
  ReadAttributes<CtbmlRenderArea>(
      *this, *element, *area,
      {{CtbmlRenderArea::kAttrW, Store<CtbmlRenderArea, &CtbmlRenderArea::SetWidth, Int>},
       {CtbmlRenderArea::kAttrH, Store<CtbmlRenderArea, &CtbmlRenderArea::SetHeight, Int>},
       {CtbmlRenderArea::kAttrK, Store<CtbmlRenderArea, &CtbmlRenderArea::SetProjection,
                                       &CtbmlRenderArea::StringToProjection>}});
  return area;
}

// SetShotList is passed to StoreList, which calls it once for each number: shots 1, 2 and 3 give
// three calls with one id each. It therefore has to append; a version that replaced the list would
// leave just shot 3.
CxmlElement* CtbmlParser::BuildMosaic(CxmlElement* element, CxmlElement* parent) {
  auto* mosaic = Place<CtbmlMosaic>(
      parent, m_document,
      {{CtbmlProject::kTag, &MakeUnder<CtbmlProject, CtbmlMosaic, &CtbmlProject::CreateMosaic>}});
  if (mosaic == nullptr) return nullptr;
  ReadAttributes<CtbmlMosaic>(
      *this, *element, *mosaic,
      {{CtbmlMosaic::kAttrN, Store<CtbmlMosaic, &CtbmlMosaic::SetName, Text>},
       {CtbmlMosaic::kAttrCi, Store<CtbmlMosaic, &CtbmlMosaic::SetCameraInfoId, Int>},
       {CtbmlMosaic::kAttrSl, StoreList<CtbmlMosaic, &CtbmlMosaic::SetShotList>},
       {CtbmlMosaic::kAttrGcu, Store<CtbmlMosaic, &CtbmlMosaic::SetGcu, Real>},
       {CtbmlMosaic::kAttrGcl, Store<CtbmlMosaic, &CtbmlMosaic::SetGcl, Real>}});
  return mosaic;
}

// Names the two shots by unsigned id, the type under which StoreId enters shots in the document's
// map. The shots are not looked up here, so they need not have been read yet.
CxmlElement* CtbmlParser::BuildStitching(CxmlElement* element, CxmlElement* parent) {
  auto* stitching = Place<CtbmlStitching>(
      parent, m_document,
      {{CtbmlMosaic::kTag, &MakeUnder<CtbmlMosaic, CtbmlStitching, &CtbmlMosaic::AddStitching>}});
  if (stitching == nullptr) return nullptr;
  ReadAttributes<CtbmlStitching>(
      *this, *element, *stitching,
      {{CtbmlStitching::kAttrS1, Store<CtbmlStitching, &CtbmlStitching::SetShot1Id, UInt>},
       {CtbmlStitching::kAttrS2, Store<CtbmlStitching, &CtbmlStitching::SetShot2Id, UInt>}});
  return stitching;
}

// The one attribute known here is a flag. The direction of the horizon comes as a nested rotation,
// for which BuildRotation has a rule with the horizon's tag.
CxmlElement* CtbmlParser::BuildHorizon(CxmlElement* element, CxmlElement* parent) {
  auto* horizon = Place<CtbmlHorizon>(
      parent, m_document,
      {{CtbmlMosaic::kTag, &MakeUnder<CtbmlMosaic, CtbmlHorizon, &CtbmlMosaic::CreateHorizon>}});
  if (horizon == nullptr) return nullptr;
  ReadAttributes<CtbmlHorizon>(
      *this, *element, *horizon,
      {{CtbmlHorizon::kAttrEf, Store<CtbmlHorizon, &CtbmlHorizon::SetEf, Bool>}});
  return horizon;
}

// Several attributes are keywords, and each is paired with its own StringTo function. Store passes
// that function's result straight to the setter, so a setter and its conversion have to be changed
// together. Sizes are read as unsigned, where those of a shot or render area are signed.
CxmlElement* CtbmlParser::BuildPanorama(CxmlElement* element, CxmlElement* parent) {
  auto* panorama = Place<CtbmlPanorama>(
      parent, m_document,
      {{CtbmlMosaic::kTag, &MakeUnder<CtbmlMosaic, CtbmlPanorama, &CtbmlMosaic::CreatePanorama>}});
  if (panorama == nullptr) return nullptr;
  ReadAttributes<CtbmlPanorama>(
      *this, *element, *panorama,
      {{CtbmlPanorama::kAttrPf, Store<CtbmlPanorama, &CtbmlPanorama::SetPanoramaFormat,
                                      &CtbmlPanorama::StringToPanoramaFormat>},
       {CtbmlPanorama::kAttrIf,
        Store<CtbmlPanorama, &CtbmlPanorama::SetImageFormat, &CtbmlPanorama::StringToImageFormat>},
       {CtbmlPanorama::kAttrSf,
        Store<CtbmlPanorama, &CtbmlPanorama::SetSf, &CtbmlPanorama::StringToSf>},
       {CtbmlPanorama::kAttrRm,
        Store<CtbmlPanorama, &CtbmlPanorama::SetRenderMode, &CtbmlPanorama::StringToRenderMode>},
       {CtbmlPanorama::kAttrPath, Store<CtbmlPanorama, &CtbmlPanorama::SetPath, Text>},
       {CtbmlPanorama::kAttrFx, Store<CtbmlPanorama, &CtbmlPanorama::SetFx, Bool>},
       {CtbmlPanorama::kAttrVw, Store<CtbmlPanorama, &CtbmlPanorama::SetVw, UInt>},
       {CtbmlPanorama::kAttrVh, Store<CtbmlPanorama, &CtbmlPanorama::SetVh, UInt>},
       {CtbmlPanorama::kAttrCx,
        Store<CtbmlPanorama, &CtbmlPanorama::SetCx, &CtbmlPanorama::StringToCx>},
       {CtbmlPanorama::kAttrW, Store<CtbmlPanorama, &CtbmlPanorama::SetWidth, UInt>},
       {CtbmlPanorama::kAttrH, Store<CtbmlPanorama, &CtbmlPanorama::SetHeight, UInt>},
       {CtbmlPanorama::kAttrCam, Store<CtbmlPanorama, &CtbmlPanorama::SetCam, Bool>}});
  return panorama;
}

// Carries little more than a name. Its points and its transform are nested elements, attached by
// BuildVertex and BuildTransform.
CxmlElement* CtbmlParser::BuildRuler(CxmlElement* element, CxmlElement* parent) {
  auto* ruler = Place<CtbmlRuler>(
      parent, m_document,
      {{CtbmlProject::kTag, &MakeUnder<CtbmlProject, CtbmlRuler, &CtbmlProject::AddRuler>}});
  if (ruler == nullptr) return nullptr;
  ReadAttributes<CtbmlRuler>(*this, *element, *ruler,
                             {{CtbmlRuler::kAttrN, Store<CtbmlRuler, &CtbmlRuler::SetName, Text>}});
  return ruler;
}

// The class is in its own rule list, so scene objects can nest. With object B inside object A
// inside a project, A is made by the first rule and B by the second, and the same rule serves for
// deeper levels.
CxmlElement* CtbmlParser::BuildSceneObject(CxmlElement* element, CxmlElement* parent) {
  auto* object = Place<CtbmlSceneObject>(
      parent, m_document,
      {{CtbmlProject::kTag,
        &MakeUnder<CtbmlProject, CtbmlSceneObject, &CtbmlProject::AddSceneObject>},
       {CtbmlSceneObject::kTag,
        &MakeUnder<CtbmlSceneObject, CtbmlSceneObject, &CtbmlSceneObject::AddSceneObject>}});
  if (object == nullptr) return nullptr;
  ReadAttributes<CtbmlSceneObject>(
      *this, *element, *object,
      {{CtbmlSceneObject::kAttrN, Store<CtbmlSceneObject, &CtbmlSceneObject::SetName, Text>}});
  return object;
}

// The material is named by its unsigned id, which matches the key BuildMaterial registers it
// under. It is not looked up here, so the materials may follow the meshes in the file.
CxmlElement* CtbmlParser::BuildMesh(CxmlElement* element, CxmlElement* parent) {
  auto* mesh =
      Place<CtbmlMesh>(parent, m_document,
                       {{CtbmlSceneObject::kTag,
                         &MakeUnder<CtbmlSceneObject, CtbmlMesh, &CtbmlSceneObject::CreateMesh>}});
  if (mesh == nullptr) return nullptr;
  ReadAttributes<CtbmlMesh>(
      *this, *element, *mesh,
      {{CtbmlMesh::kAttrM, Store<CtbmlMesh, &CtbmlMesh::SetMaterialId, UInt>}});
  return mesh;
}

// Contour mask, ruler and mesh all take vertices through an AddVertex of their own. Vertices are
// added in the order of the file, which matters in a mesh because faces and sharp edges name them
// by index.
CxmlElement* CtbmlParser::BuildVertex(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlVertex>(
          parent, m_document,
          {{CtbmlContourMask::kTag,
            &MakeUnder<CtbmlContourMask, CtbmlVertex, &CtbmlContourMask::AddVertex>},
           {CtbmlRuler::kTag, &MakeUnder<CtbmlRuler, CtbmlVertex, &CtbmlRuler::AddVertex>},
           {CtbmlMesh::kTag, &MakeUnder<CtbmlMesh, CtbmlVertex, &CtbmlMesh::AddVertex>}}));
}

// Normals enter the mesh through their own operation, apart from the vertices, and faces name them
// by indexes of their own. Their order in the file therefore has to be kept too.
CxmlElement* CtbmlParser::BuildNormal(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlNormal>(
          parent, m_document,
          {{CtbmlMesh::kTag, &MakeUnder<CtbmlMesh, CtbmlNormal, &CtbmlMesh::AddNormal>}}));
}

// Has two coordinates under names of its own and no x, y and z, so ReadCoordinates does not fit
// and the rules are written out.
CxmlElement* CtbmlParser::BuildTextureCoordinate(CxmlElement* element, CxmlElement* parent) {
  auto* coordinate = Place<CtbmlTextureCoordinate>(
      parent, m_document,
      {{CtbmlMesh::kTag,
        &MakeUnder<CtbmlMesh, CtbmlTextureCoordinate, &CtbmlMesh::AddTextureCoordinate>}});
  if (coordinate == nullptr) return nullptr;
  ReadAttributes<CtbmlTextureCoordinate>(
      *this, *element, *coordinate,
      {{CtbmlTextureCoordinate::kAttrU,
        Store<CtbmlTextureCoordinate, &CtbmlTextureCoordinate::SetU, Real>},
       {CtbmlTextureCoordinate::kAttrV,
        Store<CtbmlTextureCoordinate, &CtbmlTextureCoordinate::SetV, Real>}});
  return coordinate;
}

// Vertices, normals and texture coordinates are three independent index lists. A missing attribute
// leaves its list as it was, so a face can have vertices without normals. The lengths are not
// compared, and the indexes are passed on as written, without a shift of base.
CxmlElement* CtbmlParser::BuildFace(CxmlElement* element, CxmlElement* parent) {
  auto* face =
      Place<CtbmlFace>(parent, m_document,
                       {{CtbmlMesh::kTag, &MakeUnder<CtbmlMesh, CtbmlFace, &CtbmlMesh::AddFace>}});
  if (face == nullptr) return nullptr;
  ReadAttributes<CtbmlFace>(
      *this, *element, *face,
      {{CtbmlFace::kAttrV, StoreList<CtbmlFace, &CtbmlFace::AddVertexIndex>},
       {CtbmlFace::kAttrN, StoreList<CtbmlFace, &CtbmlFace::AddNormalIndex>},
       {CtbmlFace::kAttrT, StoreList<CtbmlFace, &CtbmlFace::AddTextureCoordinateIndex>}});
  return face;
}

// The edge is one list of vertex indexes, not two attributes, so an edge between vertices 4 and 9
// gives two AddVertexIndex calls. The number of entries is not checked here.
CxmlElement* CtbmlParser::BuildSharpEdge(CxmlElement* element, CxmlElement* parent) {
  auto* edge = Place<CtbmlSharpEdge>(
      parent, m_document,
      {{CtbmlMesh::kTag, &MakeUnder<CtbmlMesh, CtbmlSharpEdge, &CtbmlMesh::AddSharpEdge>}});
  if (edge == nullptr) return nullptr;
  ReadAttributes<CtbmlSharpEdge>(
      *this, *element, *edge,
      {{CtbmlSharpEdge::kAttrV, StoreList<CtbmlSharpEdge, &CtbmlSharpEdge::AddVertexIndex>}});
  return edge;
}

// Links a material, by id, to faces, by index. Since both are numbers, the group may be read
// before the faces and the material it names. The mesh has a material id of its own, and how the
// two combine is not settled during parsing.
CxmlElement* CtbmlParser::BuildMaterialGroup(CxmlElement* element, CxmlElement* parent) {
  auto* group = Place<CtbmlMaterialGroup>(
      parent, m_document,
      {{CtbmlMesh::kTag, &MakeUnder<CtbmlMesh, CtbmlMaterialGroup, &CtbmlMesh::AddMaterialGroup>}});
  if (group == nullptr) return nullptr;
  ReadAttributes<CtbmlMaterialGroup>(
      *this, *element, *group,
      {{CtbmlMaterialGroup::kAttrM,
        Store<CtbmlMaterialGroup, &CtbmlMaterialGroup::SetMaterialId, UInt>},
       {CtbmlMaterialGroup::kAttrF,
        StoreList<CtbmlMaterialGroup, &CtbmlMaterialGroup::AddFaceIndex>}});
  return group;
}

// The id goes into the document's map, because meshes and material groups refer to materials by
// that number. Color and texture map are nested elements with rules for the material's tag.
CxmlElement* CtbmlParser::BuildMaterial(CxmlElement* element, CxmlElement* parent) {
  auto* material = Place<CtbmlMaterial>(
      parent, m_document,
      {{CtbmlProject::kTag, &MakeUnder<CtbmlProject, CtbmlMaterial, &CtbmlProject::AddMaterial>}});
  if (material == nullptr) return nullptr;
  ReadAttributes<CtbmlMaterial>(
      *this, *element, *material,
      {{CtbmlMaterial::kAttrI, StoreId<CtbmlMaterial, &CtbmlDocument::RegisterMaterial>},
       {CtbmlMaterial::kAttrN, Store<CtbmlMaterial, &CtbmlMaterial::SetName, Text>},
       {CtbmlMaterial::kAttrA, Store<CtbmlMaterial, &CtbmlMaterial::SetA, Real>}});
  return material;
}

// The image is kept as a file name and is not loaded here. A material is the one typed parent, so
// a map under another element becomes a plain child.
CxmlElement* CtbmlParser::BuildTextureMap(CxmlElement* element, CxmlElement* parent) {
  auto* map = Place<CtbmlTextureMap>(
      parent, m_document,
      {{CtbmlMaterial::kTag,
        &MakeUnder<CtbmlMaterial, CtbmlTextureMap, &CtbmlMaterial::CreateTextureMap>}});
  if (map == nullptr) return nullptr;
  ReadAttributes<CtbmlTextureMap>(
      *this, *element, *map,
      {{CtbmlTextureMap::kAttrImg, Store<CtbmlTextureMap, &CtbmlTextureMap::SetImageFile, Text>},
       {CtbmlTextureMap::kAttrSl, StoreList<CtbmlTextureMap, &CtbmlTextureMap::AddSl>}});
  return map;
}

// The transform knows no attributes of its own: its content is the nested translation, rotation
// and scaling elements. Whatever is written on the tag itself is carried over in generic form.
CxmlElement* CtbmlParser::BuildTransform(CxmlElement* element, CxmlElement* parent) {
  auto* transform = Place<CtbmlTransform>(
      parent, m_document,
      {{CtbmlRuler::kTag, &MakeUnder<CtbmlRuler, CtbmlTransform, &CtbmlRuler::CreateTransform>},
       {CtbmlSceneObject::kTag,
        &MakeUnder<CtbmlSceneObject, CtbmlTransform, &CtbmlSceneObject::CreateTransform>}});
  if (transform == nullptr) return nullptr;
  CopyAttributes(*element, *transform);
  return transform;
}

// A camera frame and a transform use the same translation class, but each creates it through its
// own operation. Both need a rule, or the translation would hang in the tree as a plain child that
// its parent's operation did not make.
CxmlElement* CtbmlParser::BuildTranslation(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlTranslation>(
          parent, m_document,
          {{CtbmlCameraFrame::kTag,
            &MakeUnder<CtbmlCameraFrame, CtbmlTranslation, &CtbmlCameraFrame::CreateTranslation>},
           {CtbmlTransform::kTag,
            &MakeUnder<CtbmlTransform, CtbmlTranslation, &CtbmlTransform::CreateTranslation>}}));
}

// Has one parent more than the translation: a horizon takes a rotation but is in no rule for a
// translation, so a translation written under a horizon becomes a plain child.
CxmlElement* CtbmlParser::BuildRotation(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlRotation>(
          parent, m_document,
          {{CtbmlCameraFrame::kTag,
            &MakeUnder<CtbmlCameraFrame, CtbmlRotation, &CtbmlCameraFrame::CreateRotation>},
           {CtbmlHorizon::kTag,
            &MakeUnder<CtbmlHorizon, CtbmlRotation, &CtbmlHorizon::CreateRotation>},
           {CtbmlTransform::kTag,
            &MakeUnder<CtbmlTransform, CtbmlRotation, &CtbmlTransform::CreateRotation>}}));
}

// The transform is the one typed parent of this element, as it is for the rotation axis, the
// compensations and the scaling elements. A camera frame has rules for translation and rotation
// alone, so a pivot under it becomes a plain child.
CxmlElement* CtbmlParser::BuildRotationPivot(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlRotationPivot>(
          parent, m_document,
          {{CtbmlTransform::kTag, &MakeUnder<CtbmlTransform, CtbmlRotationPivot,
                                             &CtbmlTransform::CreateRotationPivot>}}));
}

// A class and tag of its own, although its content is three coordinates like the pivot's. That way
// the transform gets each through a separate operation and can tell them apart.
CxmlElement* CtbmlParser::BuildRotationCompensation(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlRotationCompensation>(
          parent, m_document,
          {{CtbmlTransform::kTag, &MakeUnder<CtbmlTransform, CtbmlRotationCompensation,
                                             &CtbmlTransform::CreateRotationCompensation>}}));
}

// The three components are stored as written. The axis is not brought to unit length here, so code
// that needs a unit vector has to see to it.
CxmlElement* CtbmlParser::BuildRotationAxis(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlRotationAxis>(
          parent, m_document,
          {{CtbmlTransform::kTag,
            &MakeUnder<CtbmlTransform, CtbmlRotationAxis, &CtbmlTransform::CreateRotationAxis>}}));
}

// One number for each coordinate, so the scaling can differ by direction. There is no short form
// for an even scaling: with just x given, y and z keep their initial values.
CxmlElement* CtbmlParser::BuildScaling(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlScaling>(
          parent, m_document,
          {{CtbmlTransform::kTag,
            &MakeUnder<CtbmlTransform, CtbmlScaling, &CtbmlTransform::CreateScaling>}}));
}

// Separate from the rotation pivot, so that scaling and rotation can have different centers.
CxmlElement* CtbmlParser::BuildScalingPivot(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlScalingPivot>(
          parent, m_document,
          {{CtbmlTransform::kTag,
            &MakeUnder<CtbmlTransform, CtbmlScalingPivot, &CtbmlTransform::CreateScalingPivot>}}));
}

// The parts of a transform may come in any order, because each goes through the operation named
// for it. They are stored one by one, and no matrix is computed from them while parsing.
CxmlElement* CtbmlParser::BuildScalingCompensation(CxmlElement* element, CxmlElement* parent) {
  return ReadCoordinates(
      *this, *element,
      Place<CtbmlScalingCompensation>(
          parent, m_document,
          {{CtbmlTransform::kTag, &MakeUnder<CtbmlTransform, CtbmlScalingCompensation,
                                             &CtbmlTransform::CreateScalingCompensation>}}));
}

// A container for named settings, which follow as nested value elements. It knows no attributes,
// so those on its tag move across in generic form.
CxmlElement* CtbmlParser::BuildPreferences(CxmlElement* element, CxmlElement* parent) {
  auto* preferences = Place<CtbmlPreferences>(
      parent, m_document,
      {{CtbmlProject::kTag,
        &MakeUnder<CtbmlProject, CtbmlPreferences, &CtbmlProject::CreatePreferences>}});
  if (preferences == nullptr) return nullptr;
  CopyAttributes(*element, *preferences);
  return preferences;
}

// The type of a setting comes from its tag, not from an attribute, so each value builder has a
// fixed conversion. Name and value use the same pair of attributes in the integer, boolean, real
// and string forms.
CxmlElement* CtbmlParser::BuildIntegerValue(CxmlElement* element, CxmlElement* parent) {
  auto* value = Place<CtbmlIntegerValue>(
      parent, m_document,
      {{CtbmlPreferences::kTag,
        &MakeUnder<CtbmlPreferences, CtbmlIntegerValue, &CtbmlPreferences::AddIntegerValue>}});
  if (value == nullptr) return nullptr;
  ReadAttributes<CtbmlIntegerValue>(
      *this, *element, *value,
      {{CtbmlIntegerValue::kAttrN, Store<CtbmlIntegerValue, &CtbmlIntegerValue::SetName, Text>},
       {CtbmlIntegerValue::kAttrV, Store<CtbmlIntegerValue, &CtbmlIntegerValue::SetValue, Int>}});
  return value;
}

// Which words count as true is decided by CxmlTranscoder::ToBool, as for the other flags read by
// this parser.
CxmlElement* CtbmlParser::BuildBooleanValue(CxmlElement* element, CxmlElement* parent) {
  auto* value = Place<CtbmlBooleanValue>(
      parent, m_document,
      {{CtbmlPreferences::kTag,
        &MakeUnder<CtbmlPreferences, CtbmlBooleanValue, &CtbmlPreferences::AddBooleanValue>}});
  if (value == nullptr) return nullptr;
  ReadAttributes<CtbmlBooleanValue>(
      *this, *element, *value,
      {{CtbmlBooleanValue::kAttrN, Store<CtbmlBooleanValue, &CtbmlBooleanValue::SetName, Text>},
       {CtbmlBooleanValue::kAttrV, Store<CtbmlBooleanValue, &CtbmlBooleanValue::SetValue, Bool>}});
  return value;
}

// Differs from the integer form in the conversion to a double, so fractions can be kept.
CxmlElement* CtbmlParser::BuildRealValue(CxmlElement* element, CxmlElement* parent) {
  auto* value = Place<CtbmlRealValue>(
      parent, m_document,
      {{CtbmlPreferences::kTag,
        &MakeUnder<CtbmlPreferences, CtbmlRealValue, &CtbmlPreferences::AddRealValue>}});
  if (value == nullptr) return nullptr;
  ReadAttributes<CtbmlRealValue>(
      *this, *element, *value,
      {{CtbmlRealValue::kAttrN, Store<CtbmlRealValue, &CtbmlRealValue::SetName, Text>},
       {CtbmlRealValue::kAttrV, Store<CtbmlRealValue, &CtbmlRealValue::SetValue, Real>}});
  return value;
}

// The value is passed on unconverted, even if it looks like a number: 10 under this tag stays
// text, while under the integer tag it is converted to a number.
CxmlElement* CtbmlParser::BuildStringValue(CxmlElement* element, CxmlElement* parent) {
  auto* value = Place<CtbmlStringValue>(
      parent, m_document,
      {{CtbmlPreferences::kTag,
        &MakeUnder<CtbmlPreferences, CtbmlStringValue, &CtbmlPreferences::AddStringValue>}});
  if (value == nullptr) return nullptr;
  ReadAttributes<CtbmlStringValue>(
      *this, *element, *value,
      {{CtbmlStringValue::kAttrN, Store<CtbmlStringValue, &CtbmlStringValue::SetName, Text>},
       {CtbmlStringValue::kAttrV, Store<CtbmlStringValue, &CtbmlStringValue::SetValue, Text>}});
  return value;
}

// The channels are attributes of the value itself. A nested color element does not serve here:
// BuildColor has no rule for this tag and would attach it as a plain child, leaving these channels
// unset.
CxmlElement* CtbmlParser::BuildColorValue(CxmlElement* element, CxmlElement* parent) {
  auto* value = Place<CtbmlColorValue>(
      parent, m_document,
      {{CtbmlPreferences::kTag,
        &MakeUnder<CtbmlPreferences, CtbmlColorValue, &CtbmlPreferences::AddColorValue>}});
  if (value == nullptr) return nullptr;
  ReadAttributes<CtbmlColorValue>(
      *this, *element, *value,
      {{CtbmlColorValue::kAttrN, Store<CtbmlColorValue, &CtbmlColorValue::SetName, Text>},
       {CtbmlColorValue::kAttrR, Store<CtbmlColorValue, &CtbmlColorValue::SetRed, Byte>},
       {CtbmlColorValue::kAttrG, Store<CtbmlColorValue, &CtbmlColorValue::SetGreen, Byte>},
       {CtbmlColorValue::kAttrB, Store<CtbmlColorValue, &CtbmlColorValue::SetBlue, Byte>}});
  return value;
}

// The size is the number stated in the file. It is stored without being compared with the content,
// which this builder does not read.
CxmlElement* CtbmlParser::BuildBinaryObject(CxmlElement* element, CxmlElement* parent) {
  auto* object = Place<CtbmlBinaryObject>(
      parent, m_document,
      {{CtbmlPreferences::kTag,
        &MakeUnder<CtbmlPreferences, CtbmlBinaryObject, &CtbmlPreferences::AddBinaryObject>}});
  if (object == nullptr) return nullptr;
  ReadAttributes<CtbmlBinaryObject>(
      *this, *element, *object,
      {{CtbmlBinaryObject::kAttrN, Store<CtbmlBinaryObject, &CtbmlBinaryObject::SetName, Text>},
       {CtbmlBinaryObject::kAttrS, Store<CtbmlBinaryObject, &CtbmlBinaryObject::SetSize, UInt>}});
  return object;
}

void CtbmlReportingParser::Keep(int line, const std::string& message) {
  // The first message wins: once there is text, later calls change nothing, so errors that follow
  // cannot cover the first one. An empty message without a line number leaves the reason empty,
  // and the next call can still set it.
  if (!m_reason.empty()) return;
  m_reason = line > 0 ? "line " + std::to_string(line) + ": " + message : message;
  // One line, whatever the library's message holds.
  for (char& c : m_reason) {
    // Characters are replaced one for one, so the length stays the same and a carriage return with
    // a line feed becomes two spaces. Tabs are kept.
    if (c == '\n' || c == '\r') c = ' ';
  }
}
