#include "kernel/CtbAction.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/CtbMessageServer.h"

namespace {

// The demangled name without its namespaces (those before any template arguments).
std::string PlainClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  const size_t templateStart = name.find('<');
  const size_t scope = name.rfind("::", templateStart);
  if (scope != std::string::npos) name.erase(0, scope + 2);
  return name;
}

}  // namespace

CtbString MakeActionDisplayName(const CtbString& className) {
  constexpr int kPrefixLength = 3;  // the layer prefix, "Ctb"
  constexpr int kSuffixLength = 6;  // "Action"
  const int length = className.GetLength();
  if (length <= kPrefixLength + kSuffixLength) return CtbString();
  std::u16string name;
  for (int i = kPrefixLength; i < length - kSuffixLength; ++i) {
    const char16_t unit = className[i];
    if (i > kPrefixLength && unit >= u'A' && unit <= u'Z') name += u' ';
    name += unit;
  }
  return CtbString(name);
}

CtbString CtbAction::GetClassName() const { return CtbString(PlainClassName(typeid(*this))); }

CtbString CtbAction::GetDisplayName() const {
  if (m_messageId != -1) return CtbMessageServer::GetInstance().GetMessage(m_messageId);
  return MakeActionDisplayName(GetClassName());
}

void CtbAction::Prepare(bool) {}

void CtbAction::Do() {}

CtbActionKind CtbAction::GetKind(bool) { return kCtbActionKindUndoable; }

void CtbAction::Undo() {}

void CtbAction::Redo() {
  Prepare(true);
  Do();
  GetKind(true);
}

void CtbAction::ApplyKind() {
  // A kind outside the three is filed as undoable: the edit has been made, and keeping it in the
  // history is the one choice that loses nothing.
  switch (GetKind(false)) {
    default:
      m_state = kCtbActionUndoable;
      break;
    case kCtbActionKindIrreversible:
      m_state = kCtbActionIrreversible;
      break;
    case kCtbActionKindTransient:
      m_state = kCtbActionTransient;
      break;
  }
}
