#pragma once
// What a benchmark needs around a wizard run in its own process: prompts answered as a user pressing
// Enter would, and settings kept apart from the user's.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/CbrevRegistry.h"
#include "core/CtbBuiltInMessages.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/PlatRecentDocuments.h"
#include "platform/PlatRegistry.h"

namespace benchwizard {

// Every prompt answered with its default button.
class DefaultAnswers : public plat::MessagePrompter {
 public:
  DefaultAnswers() : previous_(plat::InstallMessagePrompter(this)) {}
  ~DefaultAnswers() override { plat::InstallMessagePrompter(previous_); }
  int Prompt(const char*, int, int buttons, int defaultButton, int) override {
    return plat::DefaultPromptAnswer(buttons, defaultButton);
  }

 private:
  plat::MessagePrompter* previous_;
};

// The settings of a run in `folder`: a store and a list of recent documents of its own. The store's
// file goes with the run, so that every run starts from the default settings.
class RunSettings {
 public:
  explicit RunSettings(const std::filesystem::path& folder) : folder_(folder), store_((folder / "registry").string()) {
    setenv("VELQUIN_CONFIG_DIR", folder.c_str(), 1);
    RegisterDefaultMessages();
    SetWizardRegistryStore(&store_);
    plat::RecentDocuments::SetDefaultPath((folder / "recently-used.xbel").string());
  }
  ~RunSettings() {
    plat::RecentDocuments::SetDefaultPath(std::string());
    SetWizardRegistryStore(nullptr);
    std::error_code ignored;
    std::filesystem::remove(folder_ / "registry", ignored);
  }

 private:
  std::filesystem::path folder_;
  plat::RegistryStore store_;
};

}  // namespace benchwizard
