#include "markup/CxmlPlatformInit.h"

#include <memory>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

namespace {

// Its destructor, run at program exit, closes the library if a parse or a transcoding opened it.
struct PlatformState {
  bool initialized = false;
  std::unique_ptr<xercesc::XMLTranscoder> latin1;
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
  g_platform.latin1.reset();
  xercesc::XMLPlatformUtils::Terminate();
}

bool CxmlPlatformInit::IsInitialized() { return g_platform.initialized; }

xercesc::XMLTranscoder* CxmlPlatformInit::GetLatin1Transcoder() {
  Initialize();
  if (g_platform.latin1 == nullptr) {
    xercesc::XMLTransService::Codes result = xercesc::XMLTransService::Ok;
    // Each call converts at most what it is given, so the block size is only a hint.
    constexpr XMLSize_t kBlockSize = 4096;
    g_platform.latin1.reset(xercesc::XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
        "ISO-8859-1", result, kBlockSize));
    if (result != xercesc::XMLTransService::Ok) g_platform.latin1.reset();
  }
  return g_platform.latin1.get();
}
