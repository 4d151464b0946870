// Writing and reading the preferences file through the project markup's value elements.
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/CtbPath.h"
#include "image/io/CtbImageSaver.h"
#include "kernel/CtbPreferenceKeys.h"
#include "kernel/CtbPreferences.h"
#include "markup/CtbmlBinaryObject.h"
#include "markup/CtbmlDocument.h"
#include "markup/CtbmlPreferences.h"
#include "markup/CtbmlProject.h"
#include "markup/CxmlFormatter.h"
#include "markup/CxmlTranscoder.h"
#include "project/CtbmlParser.h"

namespace {

using Access = CtbPreferenceFieldAccess;

// The key whose value is read but never kept: the border size starts at 0 in every session.
constexpr std::string_view kBorderSizeKey = "QL-BorderSize";

// The file's own path as the root records it: its folder in portable form (forward slashes, ending
// in one), then its name; the name alone when the path names no folder.
std::string RecordedPath(const CtbString& path) {
  const CtbString folder = CtbPath::ToPortableDirectory(CtbPath::GetDirectory(path), true);
  const CtbString recorded = folder + CtbPath::GetFileName(path);
  return Utf8FromUtf16(recorded.Units());
}

void AddValue(CtbmlPreferences& preferences, const CtbPreferenceKey& key,
              const CtbPreferences& record) {
  switch (key.element) {
    case CtbPreferenceElement::Integer: {
      CtbmlIntegerValue* value = preferences.AddIntegerValue();
      value->SetName(key.key);
      value->SetValue(Access::Of(record, std::get<int32_t CtbPreferences::*>(key.field)));
      break;
    }
    case CtbPreferenceElement::Boolean: {
      CtbmlBooleanValue* value = preferences.AddBooleanValue();
      value->SetName(key.key);
      value->SetValue(Access::Of(record, std::get<bool CtbPreferences::*>(key.field)));
      break;
    }
    case CtbPreferenceElement::Real: {
      CtbmlRealValue* value = preferences.AddRealValue();
      value->SetName(key.key);
      value->SetValue(Access::Of(record, std::get<double CtbPreferences::*>(key.field)));
      break;
    }
    case CtbPreferenceElement::Text: {
      CtbmlStringValue* value = preferences.AddStringValue();
      value->SetName(key.key);
      // The markup's texts are UTF-8 whatever the process locale; the file is ISO-8859-1, and holds
      // each character that encoding lacks as a character reference.
      value->SetValue(Utf8FromUtf16(
          Access::Of(record, std::get<CtbString CtbPreferences::*>(key.field)).Units()));
      break;
    }
    case CtbPreferenceElement::Colour: {
      const CtbColor& colour = Access::Of(record, std::get<CtbColor CtbPreferences::*>(key.field));
      CtbmlColorValue* value = preferences.AddColorValue();
      value->SetName(key.key);
      value->SetRed(colour.red);
      value->SetGreen(colour.green);
      value->SetBlue(colour.blue);
      break;
    }
    case CtbPreferenceElement::Blob: {
      const CqtCodecSettings& settings =
          Access::Of(record, std::get<CqtCodecSettings CtbPreferences::*>(key.field));
      // An empty buffer has no element: the writer would leave it out anyway.
      if (settings.GetSize() <= 0 || settings.GetData() == nullptr) break;
      CtbmlBinaryObject* value = preferences.AddBinaryObject();
      value->SetName(key.key);
      value->SetData(settings.GetData(), static_cast<uint32_t>(settings.GetSize()));
      break;
    }
  }
}

// The last element of the list whose name is the key, byte for byte; null when there is none.
template <class Element, class Get>
Element* FindLast(int count, Get get, const char* key) {
  const std::string_view wanted(key);
  for (int i = count - 1; i >= 0; --i) {
    Element* element = get(i);
    if (element != nullptr && element->GetName() == wanted) return element;
  }
  return nullptr;
}

void ReadValue(CtbmlPreferences& preferences, const CtbPreferenceKey& key, CtbPreferences& record) {
  switch (key.element) {
    case CtbPreferenceElement::Integer:
      if (auto* value = FindLast<CtbmlIntegerValue>(
              preferences.GetIntegerValueCount(),
              [&](int i) { return preferences.GetIntegerValue(static_cast<unsigned>(i)); },
              key.key))
        Access::Of(record, std::get<int32_t CtbPreferences::*>(key.field)) = value->GetValue();
      break;
    case CtbPreferenceElement::Boolean:
      if (auto* value = FindLast<CtbmlBooleanValue>(
              preferences.GetBooleanValueCount(),
              [&](int i) { return preferences.GetBooleanValue(static_cast<unsigned>(i)); },
              key.key))
        Access::Of(record, std::get<bool CtbPreferences::*>(key.field)) = value->GetValue();
      break;
    case CtbPreferenceElement::Real:
      if (auto* value = FindLast<CtbmlRealValue>(
              preferences.GetRealValueCount(),
              [&](int i) { return preferences.GetRealValue(static_cast<unsigned>(i)); }, key.key))
        Access::Of(record, std::get<double CtbPreferences::*>(key.field)) = value->GetValue();
      break;
    case CtbPreferenceElement::Text:
      if (auto* value = FindLast<CtbmlStringValue>(
              preferences.GetStringValueCount(),
              [&](int i) { return preferences.GetStringValue(static_cast<unsigned>(i)); }, key.key))
        Access::Of(record, std::get<CtbString CtbPreferences::*>(key.field)) =
            CtbString(Utf16FromUtf8(value->GetValue()));
      break;
    case CtbPreferenceElement::Colour:
      if (auto* value = FindLast<CtbmlColorValue>(
              preferences.GetColorValueCount(),
              [&](int i) { return preferences.GetColorValue(static_cast<unsigned>(i)); }, key.key))
        Access::Of(record, std::get<CtbColor CtbPreferences::*>(key.field)) =
            CtbColor(value->GetRed(), value->GetGreen(), value->GetBlue());
      break;
    case CtbPreferenceElement::Blob: {
      // A missing element empties the buffer. A text that decodes to fewer bytes than the element
      // claims gives only the bytes decoded.
      CqtCodecSettings& settings =
          Access::Of(record, std::get<CqtCodecSettings CtbPreferences::*>(key.field));
      auto* value = FindLast<CtbmlBinaryObject>(
          preferences.GetBinaryObjectCount(),
          [&](int i) { return preferences.GetBinaryObject(static_cast<unsigned>(i)); }, key.key);
      const std::vector<uint8_t> bytes =
          value != nullptr ? value->GetBytes() : std::vector<uint8_t>();
      if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        settings.Set(nullptr, 0);
      } else {
        settings.Set(bytes.data(), static_cast<int32_t>(bytes.size()));
      }
      break;
    }
  }
}

}  // namespace

bool CtbPreferences::WritePreferencesFile(const CtbString& path) const {
  const std::string nativePath = path.ToMultiByte();
  if (nativePath.empty()) return false;

  CtbmlDocument document;
  CtbmlProject* project = document.CreateProject();
  if (project == nullptr || document.GetProject() != project) return false;
  project->SetPath(RecordedPath(path));
  CtbmlPreferences* preferences = project->CreatePreferences();
  if (preferences == nullptr) return false;
  for (const CtbPreferenceKey& key : PreferenceKeys()) AddValue(*preferences, key, *this);

  std::ostringstream text;
  CxmlFormatter formatter(text, false);
  formatter.WriteDocument(document);
  if (!text) return false;
  const std::string bytes = text.str();

  ReplacingFile file(nativePath);
  if (!file.IsOpen()) return false;
  return file.Commit(WriteAll(file.Stream(), bytes.data(), bytes.size()));
}

bool CtbPreferences::ReadPreferencesFile(const CtbString& path) {
  const std::string nativePath = path.ToMultiByte();
  CtbmlDocument document;
  CtbmlParser parser;
  if (nativePath.empty() || !parser.Parse(nativePath, document)) return false;
  CtbmlProject* project = document.GetProject();
  if (project == nullptr) return false;
  CtbmlPreferences* preferences = project->GetPreferences();
  if (preferences == nullptr) return true;

  // Keys are read in table order, so of the two keys that share a field the later one wins.
  for (const CtbPreferenceKey& key : PreferenceKeys()) {
    ReadValue(*preferences, key, *this);
    if (key.key == kBorderSizeKey) m_BorderSize = 0;
  }
  return true;
}
