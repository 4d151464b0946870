#include "markup/CxmlPlatformInit.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace {

// Its destructor, run at program exit, closes the library if a parse opened it.
struct PlatformState {
  bool initialized = false;
  ~PlatformState() { CxmlPlatformInit::Terminate(); }
};

PlatformState g_platform;

}  // namespace

void CxmlPlatformInit::Initialize() {
  if (g_platform.initialized) return;
  xercesc::XMLPlatformUtils::Initialize();
  g_platform.initialized = true;
}

void CxmlPlatformInit::Terminate() {
  if (!g_platform.initialized) return;
  g_platform.initialized = false;
  xercesc::XMLPlatformUtils::Terminate();
}

bool CxmlPlatformInit::IsInitialized() { return g_platform.initialized; }
