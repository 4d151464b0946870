// Start-up of the wizard: the command line, the host window it needs, and a whole run on the
// headless back end, ended by the user with Escape and Yes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/CbrevApp.h"
#include "app/CbrevCommandLineInfo.h"
#include "app/CbrevRegistry.h"
#include "platform/Window.h"
#include "platform/WindowHeadless.h"
#include "tests/app/WizardTestSupport.h"

namespace {

// Tests the start of the wizard at two levels. The table feeds argument lists to the parser alone
// and compares the window handle and paths it yields. The start-up tests run the whole application
// against the headless back end: Run installs a script that plays the user whenever the wizard
// waits for input, calls InitInstance, and keeps the window count and exit code. Answers to
// prompts have to be queued before Run, because it returns only when the wizard has ended.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program's name
  int handle;
  std::vector<std::string> files;
};

class CommandLineTable : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, GivesTheHandleAndThePathsInOrder) {
  const CommandLineCase& c = GetParam();
  // The parser is given the program's name first, as in a real argument list, and must not report
  // it as a file.
  std::vector<std::string> arguments = {"velquin"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  CbrevCommandLineInfo info;
  info.ParseCommandLine(arguments);
  EXPECT_EQ(info.hostWindow, c.handle);
  std::vector<std::string> files;
  for (const CtbString& f : info.files) files.push_back(f.ToStdString());
  EXPECT_EQ(files, c.files);
  // The count is kept apart from the list, so the two have to agree.
  EXPECT_EQ(info.fileCount, static_cast<int>(c.files.size()));
}

// The parameter after -hwnd is always taken as the handle. Its leading digits count, so 12ab gives
// 12, while -x gives 0 and is not added to the files either. An unknown flag such as -foo ends up
// among the paths as foo.
INSTANTIATE_TEST_SUITE_P(
    Wizard, CommandLineTable,
    testing::Values(
        CommandLineCase{"UpperCaseOptionAndFilePrefix", {"-HWND", "1234", "a.jpg", "file=b.jpg"}, 1234, {"a.jpg", "b.jpg"}},
        CommandLineCase{"HandleOptionLast", {"a.jpg", "-hwnd"}, 0, {"a.jpg"}},
        CommandLineCase{"FlagAfterTheOptionReadsAsNoNumber", {"-hwnd", "-x", "c.jpg"}, 0, {"c.jpg"}},
        CommandLineCase{"PrefixIsCaseSensitive", {"-hwnd", "7", "File=c.jpg"}, 7, {"File=c.jpg"}},
        CommandLineCase{"OtherFlagsLandWithoutTheirDash", {"-foo", "-hwnd", "12ab"}, 12, {"foo"}},
        CommandLineCase{"AbsolutePathsStayWhole", {"/foo", "/home/me/b.jpg", "-hwnd", "9"}, 9, {"/foo", "/home/me/b.jpg"}},
        CommandLineCase{"NoOption", {"a.jpg", "b.jpg"}, 0, {"a.jpg", "b.jpg"}},
        // File names are bytes: one that is not UTF-8 (a Latin-1 name from an old card) keeps them.
        CommandLineCase{"LatinOneNamesKeepTheirBytes", {"-hwnd", "3", "/cards/caf\xE9.jpg", "file=\xE9t\xE9.jpg"}, 3,
                        {"/cards/caf\xE9.jpg", "\xE9t\xE9.jpg"}},
        CommandLineCase{"BrokenAndValidUtf8Mixed", {"/p/\xC3\xA9-\xC3-\xFF.jpg"}, 0, {"/p/\xC3\xA9-\xC3-\xFF.jpg"}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, AParameterAfterTheOptionIsTheHandleEvenWhenItIsAFlag) {
  CbrevCommandLineInfo info;
  // The second argument says whether the parameter had a dash, the third whether it is the last. A
  // dashed hwnd only raises expectHandle; the next parameter supplies the number and lowers it
  // again.
  info.ParseParam(CtbString("hwnd"), true, false);
  EXPECT_TRUE(info.expectHandle);
  info.ParseParam(CtbString("55"), true, false);
  EXPECT_FALSE(info.expectHandle);
  EXPECT_EQ(info.hostWindow, 55);
  info.ParseParam(CtbString("hwnd"), false, true);  // not a flag: a path
  EXPECT_EQ(info.fileCount, 1);
}

// A plain top-level window standing for the host program's.
class HostWindow : public plat::WindowHandler {
 public:
  HostWindow() {
    window = plat::WindowSystem::Current().CreateWindow(this, nullptr, plat::GdiBox{0, 0, 800, 600},
                                                        plat::kWindowVisible);
  }
  ~HostWindow() override {
    // The window may already have been destroyed by the time the host goes, and must not be
    // destroyed twice.
    if (plat::WindowSystem::Current().IsWindow(window)) plat::WindowSystem::Current().DestroyWindow(window);
  }
  intptr_t OnMessage(plat::Window& w, unsigned m, plat::WParam wp, plat::LParam lp) override {
    return plat::WindowSystem::Current().DefWindowProc(&w, m, wp, lp);
  }
  int Handle() const { return static_cast<int>(window->GetNativeHandle()); }
  plat::Window* window = nullptr;
};

class WizardStartup : public wizardtest::ConfigFolderInTest {
 protected:
  // The message file has to be in place before Run, which names this folder as the program's own.
  WizardStartup() { wizardtest::WriteMessageFile(folder.Path()); }
  // The wait script refers to local variables of the test that set it, so it must not stay
  // installed for a later one.
  ~WizardStartup() override {
    if (auto* headless = dynamic_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend()))
      headless->SetWaitScript(nullptr);
  }

  // Runs the program with the arguments; `user` acts whenever the wizard waits for input (false:
  // nothing more comes).
  int Run(std::vector<std::string> arguments, std::function<bool()> user = nullptr) {
    if (user) {
      if (auto* headless = dynamic_cast<plat::HeadlessBackend*>(plat::WindowSystem::Current().GetBackend()))
        headless->SetWaitScript(std::move(user));
    }
    arguments.insert(arguments.begin(), "velquin");
    CbrevApp app;
    app.SetProgramFolder(CtbString(folder.Path().c_str()));
    app.SetArguments(arguments);
    // False is the expected answer even for a good run: the wizard's whole session takes place
    // inside InitInstance, and no message loop is to follow. Success shows in the exit code, 0
    // after a normal end and 1 without a host window.
    EXPECT_FALSE(app.InitInstance());
    // Counted while the application object still exists, so a window that InitInstance left open
    // shows up here.
    windowsAfter = plat::WindowSystem::Current().GetTopLevelWindows().size();
    return app.GetExitCode();
  }
  std::vector<std::string> PromptTexts() const {
    std::vector<std::string> texts;
    for (const auto& p : prompter.Prompts()) texts.push_back(p.text);
    return texts;
  }
  bool StoreHas(const char* name) const {
    // Opens a store of its own on the same path, so it looks for what the run has written there.
    return plat::RegistryStore(store.GetPath()).QueryValue(GetWizardProductKey().ToStdString(), name).has_value();
  }

  testsupport::RecordingPrompter prompter;
  size_t windowsAfter = 0;
};

TEST_F(WizardStartup, WithoutAHostWindowItSaysSoAndMakesNoDocument) {
  const size_t windowsBefore = plat::WindowSystem::Current().GetTopLevelWindows().size();
  // Four ways to have no host: no option, an option without a value, a number that belongs to no
  // window, and a flag in the handle's place, which reads as 0.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"a.jpg"}, {"-hwnd"}, {"-hwnd", "999999", "a.jpg"}, {"-hwnd", "-x"}}) {
    // Cleared before each run, so that the null check speaks of this run and not of an earlier
    // one.
    g_pDocument = nullptr;
    EXPECT_EQ(Run(arguments), 1);
    EXPECT_EQ(g_pDocument, nullptr);
    EXPECT_EQ(windowsAfter, windowsBefore);
  }
  // One prompt from each of the four runs, and no other.
  EXPECT_EQ(PromptTexts(), std::vector<std::string>(4, "Unable to find host application."));
  EXPECT_FALSE(StoreHas("Render Height"));
}

TEST_F(WizardStartup, EscapeThenYesEndsTheWizardAndTheSettingsAreWritten) {
  HostWindow host;
  // The answers are used in order: the No keeps the wizard open for the second Escape, and the Yes
  // closes it.
  prompter.QueueAnswer(plat::kPromptAnswerNo);
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  int escapes = 0;
  const int status = Run({"-hwnd", std::to_string(host.Handle()), "a.jpg", "file=b.jpg"}, [&] {
    // The user presses Escape twice: No to the first question, Yes to the second.
    if (escapes++ >= 2) return false;
    // Reached on the first two waits only. The third returns false, which tells the back end that
    // no more input comes.
    plat::WindowSystem::Current().InputKey(plat::kVkEscape, true);
    plat::WindowSystem::Current().InputKey(plat::kVkEscape, false);
    return true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(PromptTexts(), std::vector<std::string>(2, "Are you sure you want to quit?"));
  for (const auto& p : prompter.Prompts()) {
    EXPECT_EQ(p.icon, plat::kPromptIconInformation);
    EXPECT_EQ(p.buttons, plat::kPromptButtonsYesNo);
  }
  // A sample of the stored settings; none of them is written when the wizard stops for want of a
  // host.
  for (const char* name : {"Default Focal", "Render Height", "JPEG Quality", "Output Directory", "Bandwidth"})
    EXPECT_TRUE(StoreHas(name)) << name;
  // The host window is enabled again and is the only window left.
  EXPECT_TRUE(host.window->IsEnabled());
  EXPECT_EQ(windowsAfter, 1u);
}

TEST_F(WizardStartup, TheCommandLinePhotosWaitInTheApplicationAndTheWindowHasItsSizeAndTitle) {
  HostWindow host;
  prompter.QueueAnswer(plat::kPromptAnswerYes);
  std::vector<std::string> files;
  int width = 0, height = 0;
  std::string title;
  plat::Window* owner = nullptr;
  bool done = false;
  // Looks at the wizard from inside the wait, since its window is gone once Run returns. The done
  // flag makes this happen once; the Escape at the end, with the Yes queued above, closes the
  // wizard.
  Run({"-hwnd", std::to_string(host.Handle()), "/photos/a.jpg", "file=b.jpg"}, [&] {
    if (done) return false;
    done = true;
    for (const CtbString& f : CbrevApp::GetApp()->GetFileList()) files.push_back(f.ToStdString());
    plat::Window* shown = plat::WindowSystem::Current().GetActiveWindow();
    const plat::GdiBox r = shown->GetRect();
    width = r.right - r.left;
    height = r.bottom - r.top;
    title = shown->GetText();
    // The window given by -hwnd must be the owner of the wizard's window.
    owner = shown->GetOwner();
    plat::WindowSystem::Current().InputKey(plat::kVkEscape, true);
    return true;
  });
  EXPECT_EQ(files, (std::vector<std::string>{"/photos/a.jpg", "b.jpg"}));
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(title, "Velquin");
  EXPECT_EQ(owner, host.window);
}

TEST_F(WizardStartup, AMissingMessageFileGivesTheEnglishTextsAndSaysSo) {
  std::remove(folder.File("QZ_Velquin.strings").c_str());
  // The message server is shared by the whole process, so texts loaded earlier have to go, or they
  // would hide the loss of the file removed above.
  CtbMessageServer::GetInstance().Clear();
  EXPECT_EQ(Run({"a.jpg"}), 1);
  // The missing file doesn't stop the start: its prompt comes first, and the run then goes on to
  // fail for want of a host window.
  ASSERT_EQ(PromptTexts().size(), 2u);
  EXPECT_NE(PromptTexts()[0].find("Invalid message file"), std::string::npos) << PromptTexts()[0];
  EXPECT_EQ(PromptTexts()[1], "Unable to find host application.");
  EXPECT_TRUE(HasAllDefaultMessages());
}

}  // namespace
