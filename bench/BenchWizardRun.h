#pragma once
// What a benchmark needs around a wizard run in its own process: prompts answered as a user pressing
// Enter would, and settings kept apart from the user's.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "app/CbrevRegistry.h"
#include "app/CbrevResources.h"
#include "core/CtbBuiltInMessages.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/PlatRecentDocuments.h"
#include "platform/PlatRegistry.h"
#include "platform/Window.h"
#include "ui/ClfLookAndFeel.h"
#include "ui/CtxWidgetServer.h"
#include "widgets/CtwWidget.h"
#include "widgets/look/ClfWindowsLAF.h"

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

// The look, widget server and active host window a wizard is made in, as the program sets them up;
// the previous look and server come back when it goes, after the host's window is gone and its last
// messages are served by `pump`.
class WizardHost {
 public:
  explicit WizardHost(std::function<void()> pump)
      : pump_(std::move(pump)), previousLook_(ClfLookAndFeel::GetCurrent()), previousServer_(CtxWidgetServer::GetApp()) {
    RegisterWizardResources();
    ClfLookAndFeel::SetCurrent(&look_);
    CtxWidgetServer::SetApp(&server_);
    host_ = std::make_unique<CtwWidget>();
    host_->Create(kCtwVisible, static_cast<plat::Window*>(nullptr), CtbString("host"), CtbRect(0, 0, 600, 480), 0);
    plat::WindowSystem::Current().SetActiveWindow(host_->GetWindow());
  }
  ~WizardHost() {
    host_.reset();
    pump_();
    CtxWidgetServer::SetApp(previousServer_);
    ClfLookAndFeel::SetCurrent(previousLook_);
  }
  WizardHost(const WizardHost&) = delete;
  WizardHost& operator=(const WizardHost&) = delete;

  CtxWidgetServer& Server() { return server_; }
  plat::Window* Window() const { return host_->GetWindow(); }

 private:
  std::function<void()> pump_;
  ClfWindowsLAF look_;
  CtxWidgetServer server_;
  ClfLookAndFeel* previousLook_;
  CtxWidgetServer* previousServer_;
  std::unique_ptr<CtwWidget> host_;
};

}  // namespace benchwizard
