#include "ui/CtbLabel.h"

#include <map>

#include "core/CtbMessageServer.h"

namespace {

const CtbString kTabPair("\\t");
const CtbString kTab("\t");
const CtbString kNewLine("\n");

bool FindText(int messageId, CtbString& text) {
  if (messageId == -1) return false;
  return CtbMessageServer::GetInstance().FindMessage(messageId, text);
}

std::map<int, int>& CommandMap() {
  static std::map<int, int> map;
  return map;
}

}  // namespace

bool CtbLabel::GetLabel(int messageId, CtbString& label) {
  CtbString text;
  if (!FindText(messageId, text)) return false;
  const int lineEnd = text.Find(kNewLine);
  CtbString line = lineEnd >= 0 ? text.Left(lineEnd) : text;
  int cut = line.Find(kTabPair);
  if (cut < 0) cut = line.Find(kTab);
  label = cut >= 0 ? line.Left(cut) : line;
  return true;
}

CtbString CtbLabel::GetLabel(int messageId) {
  CtbString label;
  return GetLabel(messageId, label) ? label : CtbString();
}

bool CtbLabel::GetAccelerator(int messageId, CtbString& accelerator) {
  CtbString text;
  if (!FindText(messageId, text)) return false;
  int start = text.Find(kTabPair);
  if (start >= 0) {
    start += 2;
  } else {
    start = text.Find(kTab);
    if (start < 0) return false;
    start += 1;
  }
  const int lineEnd = text.Find(kNewLine);
  // The first line break of the whole text; one before the separator leaves nothing.
  accelerator = lineEnd >= 0 ? (lineEnd > start ? text.Mid(start, lineEnd - start) : CtbString()) : text.Mid(start);
  return true;
}

CtbString CtbLabel::GetAccelerator(int messageId) {
  CtbString accelerator;
  return GetAccelerator(messageId, accelerator) ? accelerator : CtbString();
}

bool CtbLabel::GetStatusText(int messageId, CtbString& status) {
  CtbString text;
  if (!FindText(messageId, text)) return false;
  const int first = text.Find(kNewLine);
  if (first < 0) {
    status = CtbString();
    return true;
  }
  const int second = text.Find(kNewLine, first + 1);
  status = second >= 0 ? text.Mid(first + 1, second - first - 1) : text.Mid(first + 1);
  return true;
}

CtbString CtbLabel::GetStatusText(int messageId) {
  CtbString status;
  return GetStatusText(messageId, status) ? status : CtbString();
}

CtbString CtbLabel::GetToolTipText(int messageId) {
  if (messageId == -1) return CtbString();
  const CtbString text = CtbMessageServer::GetInstance().GetMessage(messageId);
  const int first = text.Find(kNewLine);
  if (first < 0) return CtbString();
  const int second = text.Find(kNewLine, first + 1);
  if (second < 0) return CtbString();
  return text.Mid(second + 1);
}

void CtbLabel::StripMnemonic(CtbString& text) {
  std::u16string out;
  const int length = text.GetLength();
  int i = 0;
  while (i < length) {
    const char16_t c = text[i];
    if (c != u'&' || i == length - 1) {
      out += c;
      ++i;
      continue;
    }
    if (text[i + 1] == u'&') {
      out += u'&';
      i += 2;
    } else {
      ++i;
    }
  }
  text = out;
}

void CtbCommandMessages::Register(int commandId, int messageId) { CommandMap()[commandId] = messageId; }

void CtbCommandMessages::RegisterStandard() {
  static const std::pair<int, int> kStandard[] = {
      {57600, 100008}, {57601, 100009}, {57602, 100010}, {57603, 100011}, {57604, 100012},
      {57634, 100029}, {57635, 100030}, {57637, 100031}, {57632, 100046}, {57642, 100047},
      {57643, 100032}, {57644, 100033}, {57664, 100036}, {59392, 100034}, {59393, 100035},
      {802, 100006},   {815, 100007},   {57665, 100037},
  };
  for (const auto& [command, message] : kStandard) Register(command, message);
  // The sixteen recent files.
  for (int i = 0; i < 16; ++i) Register(57616 + i, 100013 + i);
}

int CtbCommandMessages::Find(int commandId) {
  const auto& map = CommandMap();
  const auto it = map.find(commandId);
  return it != map.end() ? it->second : commandId;
}

void CtbCommandMessages::Clear() { CommandMap().clear(); }
