#include "ui/CtxWindowClass.h"

namespace {

std::mutex g_classesMutex;

std::map<CtbString, int>& Classes() {
  static std::map<CtbString, int> classes;
  return classes;
}

}  // namespace

bool CtxWindowClass::Register(const CtbString& name, int classStyle) {
  if (name.IsEmpty()) return false;
  std::lock_guard<std::mutex> lock(g_classesMutex);
  return Classes().emplace(name, classStyle).second;
}

bool CtxWindowClass::Find(const CtbString& name, int* classStyle) {
  std::lock_guard<std::mutex> lock(g_classesMutex);
  auto found = Classes().find(name);
  if (found == Classes().end()) return false;
  if (classStyle) *classStyle = found->second;
  return true;
}
