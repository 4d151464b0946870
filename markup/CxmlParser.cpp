#include "markup/CxmlParser.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "markup/CxrsParser.h"

CxmlParser::CxmlParser() = default;

CxmlParser::~CxmlParser() = default;

bool CxmlParser::Parse(const std::string& path, CxmlDocument& document) {
  m_document = &document;
  // Ranges may add members in proportion to the file, so a short list cannot demand gigabytes.
  uint64_t rangeBudget = CxmlParseLimits::kRangeMembersPerFile;
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && status.st_size > 0) {
    rangeBudget = std::max(rangeBudget, static_cast<uint64_t>(status.st_size));
  }
  ResetValueChecks(std::min(rangeBudget, m_limits.maxRangeMembers));
  CxrsParser handler(*this);
  return handler.Parse(path);
}

CxmlElement* CxmlParser::CreateElement(CxmlElement* element, CxmlElement* parent) {
  if (parent != nullptr) return parent->AddChild(element);
  if (m_document != nullptr && m_document->SetRoot(element)) return element;
  return nullptr;
}

void CxmlParser::OnWarning(int, const std::string&) {}

void CxmlParser::OnError(int, const std::string&) {}

void CxmlParser::OnFatalError(int, const std::string&) {}

void CxmlParser::OnException(const std::string&) {}

namespace {

// Range members a list value may add, at most: each "a-b" with b above a adds b - a.
uint64_t RangeMembers(const char* value, size_t length) {
  uint64_t members = 0;
  bool haveDigits = false;
  bool numberRead = false;
  bool pending = false;
  uint64_t number = 0;
  uint64_t last = 0;
  uint64_t start = 0;
  const auto finish = [&] {
    if (pending && number > start) members += number - start;
    pending = false;
    last = number;
  };
  for (size_t i = 0; i < length; ++i) {
    const char c = value[i];
    if (c >= '0' && c <= '9') {
      number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(c - '0'), uint64_t{UINT32_MAX});
      haveDigits = true;
      continue;
    }
    if (haveDigits) {
      finish();
      numberRead = true;
      haveDigits = false;
      number = 0;
    }
    if (c == '-' && numberRead) {
      start = last;
      pending = true;
    }
  }
  if (haveDigits) finish();
  return members;
}

// Bytes a value can take once read: a byte above 0x7F may come out as two.
int64_t ReadLength(const char* text, size_t length) {
  int64_t bytes = static_cast<int64_t>(length);
  for (size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) ++bytes;
  return bytes;
}

}  // namespace

bool CxmlParser::FitsLimits(const std::string& text, const CxmlParseLimits& limits, std::string& why) {
  const int64_t fileBytes = static_cast<int64_t>(text.size());
  if (fileBytes > limits.maxFileBytes) {
    why = "the file would hold " + std::to_string(fileBytes) + " bytes, more than the " +
          std::to_string(limits.maxFileBytes) + " a file may hold";
    return false;
  }
  const uint64_t rangeBudget =
      std::min(std::max(CxmlParseLimits::kRangeMembersPerFile, static_cast<uint64_t>(fileBytes)), limits.maxRangeMembers);
  int64_t kept = 0;
  int64_t elements = 0;
  int64_t depth = 0;
  uint64_t rangeMembers = 0;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    if (*p != '<') {
      const char* next = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
      if (next == nullptr) next = end;
      // Character data counts inside the root only.
      if (depth > 0) kept += ReadLength(p, static_cast<size_t>(next - p));
      p = next;
      continue;
    }
    if (p + 1 < end && (p[1] == '?' || p[1] == '!')) {
      const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
      p = close != nullptr ? close + 1 : end;
      continue;
    }
    if (p + 1 < end && p[1] == '/') {
      const char* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
      p = close != nullptr ? close + 1 : end;
      if (depth > 0) --depth;
      continue;
    }
    // A start tag: its name, then name="value" pairs, then "/>" or ">".
    ++p;
    const char* name = p;
    while (p < end && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '/' && *p != '>') ++p;
    if (depth >= limits.maxDepth) {
      why = "its elements would be nested more than " + std::to_string(limits.maxDepth) + " deep";
      return false;
    }
    if (++elements > limits.maxElements) {
      why = "it would hold more than " + std::to_string(limits.maxElements) + " elements";
      return false;
    }
    kept += CxmlParseLimits::kElementCost + (p - name);
    bool empty = false;
    while (p < end) {
      if (*p == '>') {
        ++p;
        break;
      }
      if (*p == '/') {
        empty = true;
        ++p;
        continue;
      }
      if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
        ++p;
        continue;
      }
      const char* attribute = p;
      while (p < end && *p != '=') ++p;
      const int64_t nameLength = p - attribute;
      while (p < end && *p != '"') ++p;
      if (p < end) ++p;
      const char* value = p;
      while (p < end && *p != '"') ++p;
      const size_t valueLength = static_cast<size_t>(p - value);
      if (p < end) ++p;
      kept += CxmlParseLimits::kAttributeCost + nameLength + ReadLength(value, valueLength);
      const uint64_t members = RangeMembers(value, valueLength);
      rangeMembers += members;
      kept += static_cast<int64_t>(members * CxmlParseLimits::kRangeMemberCost);
    }
    if (!empty) ++depth;
  }
  if (rangeMembers > rangeBudget) {
    why = "its lists would name more than " + std::to_string(rangeBudget) + " members";
    return false;
  }
  if (kept > limits.maxKeptBytes) {
    why = "reading it would take more than " + std::to_string(limits.maxKeptBytes) + " bytes of memory";
    return false;
  }
  return true;
}
