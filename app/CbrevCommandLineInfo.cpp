#include "app/CbrevCommandLineInfo.h"

#include <climits>

namespace {

// The leading decimal digits of a text; 0 without any. Handles never exceed an int, so a longer
// run of digits stops growing at the largest one.
int LeadingNumber(const CtbString& text) {
  long long value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

}  // namespace

void CbrevCommandLineInfo::ParseParam(const CtbString& text, bool isFlag, bool) {
  if (isFlag && text.EqualsNoCase(CtbString("hwnd"))) {
    expectHandle = true;
    return;
  }
  if (expectHandle) {
    hostWindow = LeadingNumber(text);
    expectHandle = false;
    return;
  }
  CtbString path = text;
  if (path.Left(5) == CtbString("file=")) path = path.Mid(5);
  files.push_back(path);
  ++fileCount;
}

void CbrevCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool flag = !argument.empty() && argument[0] == '-';
    ParseParam(CtbString(flag ? argument.c_str() + 1 : argument.c_str()), flag, i + 1 == arguments.size());
  }
}
