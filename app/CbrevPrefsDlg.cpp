#include "app/CbrevPrefsDlg.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/CbrevDoc.h"
#include "core/CtbMessageServer.h"

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

CtbString MessageText(int id, const char* fallback) {
  CtbString text;
  if (CtbMessageServer::GetInstance().FindMessage(id, text) && !text.IsEmpty()) return text;
  return CtbString(fallback);
}

}  // namespace

bool CbrevPrefsDlg::ParseInteger(const std::string& text, int& value) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || end == t.c_str() || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool CbrevPrefsDlg::ParseNumber(const std::string& text, double& value) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (errno != 0 || *end != '\0' || end == t.c_str() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string CbrevPrefsDlg::FormatNumber(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", value);
  return buffer;
}

void CbrevPrefsDlg::LoadFromDocument(const CbrevDoc& doc) {
  rotate = doc.rotate ? 1 : 0;
  flip = doc.flip ? 1 : 0;
  defaultFocal = doc.defaultFocal;
  fullSphere = doc.projectType == CbrevDoc::kSphere ? 1 : 0;
  autoCrop = doc.autoCrop ? 1 : 0;
  highDefinitionHeight = doc.highDefinitionHeight;
  renderHeight = doc.renderHeight;
  highDefinition = doc.highDefinition ? 1 : 0;
  jpegQuality = doc.jpegQuality;
}

CbrevPrefsDlg::Fields CbrevPrefsDlg::GetFields() const {
  Fields f;
  f.rotate = rotate != 0;
  f.flip = flip != 0;
  f.autoCrop = autoCrop != 0;
  f.fullSphere = fullSphere != 0;
  f.highDefinition = highDefinition != 0;
  f.focal = FormatNumber(defaultFocal);
  f.renderHeight = std::to_string(renderHeight);
  f.highDefinitionHeight = std::to_string(highDefinitionHeight);
  f.jpegQuality = std::to_string(jpegQuality);
  return f;
}

bool CbrevPrefsDlg::Refuse(int control, int message, int low, int high) {
  m_failedControl = control;
  if (message == kIntegerMessage) {
    m_failureText = MessageText(message, "Please enter an integer.");
  } else if (message == kNumberMessage) {
    m_failureText = MessageText(message, "Please enter a number.");
  } else if (message == kRangeMessage) {
    std::string text = MessageText(message, "Please enter an integer between %1 and %2.").ToStdString();
    for (const auto& [mark, number] : {std::pair<const char*, int>{"%1", low}, {"%2", high}}) {
      const size_t at = text.find(mark);
      if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
    }
    m_failureText = CtbString(text);
  } else {
    m_failureText = CtbString("Please enter a focal length greater than 0.");
  }
  return false;
}

bool CbrevPrefsDlg::Ok(const Fields& f, CbrevDoc& doc) {
  m_failedControl = 0;
  m_failureText = CtbString();
  // Read in the dialog's order; nothing is kept unless every field passes.
  double focal = 0.0;
  int hdHeight = 0, height = 0, quality = 0;
  if (!ParseNumber(f.focal, focal)) return Refuse(kFocalEdit, kNumberMessage);
  if (!(focal > 0.0)) return Refuse(kFocalEdit, 0);
  if (!ParseInteger(f.highDefinitionHeight, hdHeight)) return Refuse(kHighDefinitionHeightEdit, kIntegerMessage);
  if (hdHeight < kMinimumHeight) return Refuse(kHighDefinitionHeightEdit, kRangeMessage, kMinimumHeight, INT_MAX);
  if (!ParseInteger(f.renderHeight, height)) return Refuse(kRenderHeightEdit, kIntegerMessage);
  if (height < kMinimumHeight) return Refuse(kRenderHeightEdit, kRangeMessage, kMinimumHeight, INT_MAX);
  if (!ParseInteger(f.jpegQuality, quality)) return Refuse(kJpegQualityEdit, kIntegerMessage);
  if (quality < 1 || quality > 100) return Refuse(kJpegQualityEdit, kRangeMessage, 1, 100);

  autoCrop = f.autoCrop;
  flip = f.flip;
  defaultFocal = focal;
  fullSphere = f.fullSphere;
  highDefinitionHeight = hdHeight;
  renderHeight = height;
  highDefinition = f.highDefinition;
  rotate = f.rotate;
  jpegQuality = quality;

  doc.SetDefaultFocal(defaultFocal);
  doc.SetHighDefinition(highDefinition != 0);
  doc.rotate = rotate != 0;
  doc.flip = flip != 0;
  doc.autoCrop = autoCrop != 0;
  doc.highDefinitionHeight = highDefinitionHeight;
  doc.renderHeight = renderHeight;
  doc.jpegQuality = jpegQuality;
  // Clearing the box leaves the project type as it is.
  if (fullSphere) doc.projectType = CbrevDoc::kSphere;
  return true;
}
