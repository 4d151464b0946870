#pragma once
// Support for the wizard application's tests: a settings store and the process preferences kept
// apart from the user's, message texts, photographs written to a temporary folder, and a listener
// that keeps the prompts, refusals and load notices the kernels publish.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CbrevRegistry.h"
#include "app/kernel/CqlkLoadAbortedNotifier.h"
#include "core/CtbBuiltInMessages.h"
#include "core/CtbNotifier.h"
#include "image/CtbImage.h"
#include "image/io/CtbPnmSaver.h"
#include "image/io/CtbTiffSaver.h"
#include "kernel/CtbDataRejectedNotifier.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbPreferencesKernel.h"
#include "platform/PlatRecentDocuments.h"
#include "platform/PlatRegistry.h"
#include "tests/support/TempFolder.h"

namespace apptest {

struct Heard {
  int domain;
  std::string text;
  std::set<int32_t> ids;
};

class Listener : public CtbSubscriber {
 public:
  Listener() {
    Subscribe(kCtbMessagePromptDomain);
    Subscribe(CtbDataRejectedNotifier::kDomain);
    Subscribe(CqlkLoadAbortedNotifier::kDomain);
  }
  void Notify(CtbNotifier* notifier) override {
    Heard heard{notifier->domain, {}, {}};
    if (auto* prompt = dynamic_cast<CtbMessagePromptNotifier*>(notifier)) heard.text = prompt->m_text.ToStdString();
    if (auto* refused = dynamic_cast<CtbDataRejectedNotifier*>(notifier))
      heard.text = refused->GetMessage().ToStdString();
    if (auto* aborted = dynamic_cast<CqlkLoadAbortedNotifier*>(notifier)) heard.ids = aborted->shotIds;
    heard_.push_back(heard);
  }
  std::vector<std::string> Texts(int domain) const {
    std::vector<std::string> texts;
    for (const Heard& h : heard_)
      if (h.domain == domain) texts.push_back(h.text);
    return texts;
  }
  const std::vector<Heard>& All() const { return heard_; }
  void Clear() { heard_.clear(); }

 private:
  std::vector<Heard> heard_;
};

// Every test gets its own settings store, preferences and list of recent documents.
class AppTest : public testing::Test {
 protected:
  AppTest() : store(folder.File("registry")) {
    RegisterDefaultMessages();
    SetWizardRegistryStore(&store);
    plat::RecentDocuments::SetDefaultPath(folder.File("recently-used.xbel"));
  }
  ~AppTest() override {
    plat::RecentDocuments::SetDefaultPath(std::string());
    SetWizardRegistryStore(nullptr);
  }

  // A photograph of the given size with a pattern, written as a PNM file; 16 bits a channel on request.
  std::string Photo(const std::string& name, int width, int height, bool sixteen = false) {
    std::unique_ptr<CtbImage> image;
    if (sixteen) {
      auto* colour = new CtbImageT<CtbColor16>(width, height, true);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          CtbColor16& p = colour->Row(y)[x];
          p.blue = p.green = p.red = static_cast<uint16_t>(((x * 7 + y * 13) % 256) * 257);
        }
      image.reset(colour);
    } else {
      auto* colour = new CtbImageT<CtbColor>(width, height, true);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          CtbColor& p = colour->Row(y)[x];
          p.blue = static_cast<uint8_t>(x * 7 + y * 13);
          p.green = static_cast<uint8_t>(x ^ y);
          p.red = static_cast<uint8_t>(x + 2 * y);
        }
      image.reset(colour);
    }
    const std::string path = folder.File(name);
    CtbPNMSaver pnm;
    CtbTIFFSaver tiff;
    CtbImageSaver& saver = sixteen ? static_cast<CtbImageSaver&>(tiff) : pnm;
    EXPECT_TRUE(saver.Save(image.get(), path)) << path;
    return path;
  }

  testsupport::TempFolder folder;
  plat::RegistryStore store;
  CtbPreferencesKernel preferences;
  Listener listener;
};

// The correlation of two images' luma, pixel for pixel (equal sizes); 0 when one is flat.
inline double GreyCorrelation(const CtbImageT<CtbColor>& a, const CtbImageT<CtbColor>& b) {
  const auto luma = [](const CtbColor& c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue; };
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  const double n = double(a.GetWidth()) * a.GetHeight();
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const double p = luma(a.Row(y)[x]), q = luma(b.Row(y)[x]);
      sa += p;
      sb += q;
      saa += p * p;
      sbb += q * q;
      sab += p * q;
    }
  const double cov = sab / n - sa / n * sb / n;
  const double va = saa / n - sa / n * sa / n, vb = sbb / n - sb / n * sb / n;
  return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0.0;
}

}  // namespace apptest
