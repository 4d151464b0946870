#include "ui/CtxApplication.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "platform/Window.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TempFolder.h"
#include "ui/CtxMessagePrompter.h"

namespace {

using testsupport::RecordingPrompter;
using testsupport::TempFolder;

std::string Str(const CtbString& s) { return static_cast<const char*>(s); }

// Points the settings folder at a temporary folder for one test.
class SettingsFolder {
 public:
  SettingsFolder() {
    const char* old = std::getenv("VELQUIN_CONFIG_DIR");
    if (old) m_old = old, m_had = true;
    setenv("VELQUIN_CONFIG_DIR", m_folder.File("config").c_str(), 1);
  }
  ~SettingsFolder() {
    if (m_had) setenv("VELQUIN_CONFIG_DIR", m_old.c_str(), 1);
    else unsetenv("VELQUIN_CONFIG_DIR");
  }
  const TempFolder& Folder() const { return m_folder; }

 private:
  TempFolder m_folder;
  std::string m_old;
  bool m_had = false;
};

TEST(Profile, ValuesKeepTheirTypesAcrossRuns) {
  SettingsFolder settings;
  const std::string path = CtkProfile::PathForName(CtbString("Stitcher"));
  EXPECT_EQ(path, settings.Folder().File("config") + "/Stitcher.profile");
  {
    CtkProfile profile(path);
    EXPECT_TRUE(profile.Load());  // no file yet: empty
    EXPECT_EQ(profile.GetInt(CtbString("Frame"), CtbString("Width"), 7), 7);
    EXPECT_TRUE(profile.WriteInt(CtbString("Frame"), CtbString("Width"), -640));
    EXPECT_TRUE(profile.WriteString(CtbString(""), CtbString("Preferences File"), CtbString("/a b/c=d[1]\\e\nf.ini")));
    EXPECT_TRUE(profile.WriteString(CtbString("We]ird=Sec"), CtbString("k"), CtbString("")));
  }
  CtkProfile again(path);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetInt(CtbString("Frame"), CtbString("Width"), 0), -640);
  EXPECT_EQ(Str(again.GetString(CtbString("Frame"), CtbString("Width"), CtbString("?"))), "-640");
  EXPECT_EQ(Str(again.GetString(CtbString(""), CtbString("Preferences File"), CtbString(""))), "/a b/c=d[1]\\e\nf.ini");
  EXPECT_EQ(Str(again.GetString(CtbString("We]ird=Sec"), CtbString("k"), CtbString("?"))), "");
  EXPECT_EQ(Str(again.GetString(CtbString("Frame"), CtbString("Missing"), CtbString("dflt"))), "dflt");
}

TEST(Profile, EveryValueReadIsWrittenBackWhole) {
  // A file written elsewhere holds a backslash before a NUL, and raw NULs: saving it and reading it
  // again keeps every byte of every value, whatever is saved next.
  SettingsFolder settings;
  const std::string path = settings.Folder().File("hand.profile");
  const std::string text = std::string("[Sec\\\0tion]\nname=s:before\\\0after\nraw=s:one\0two\nnext=i:5\n", 56);
  settings.Folder().Write("hand.profile", text);
  const auto saveAndRead = [&] {
    CtkProfile profile(path);
    EXPECT_TRUE(profile.Load());
    EXPECT_TRUE(profile.WriteInt(CtbString("Other"), CtbString("Count"), 1));
    return testsupport::ReadFileBytes(path);
  };
  const std::string first = saveAndRead();
  const std::string second = saveAndRead();
  EXPECT_EQ(first, second);
  EXPECT_EQ(second.find('\0'), std::string::npos);  // stored escaped, never raw
  for (const char* kept : {"after", "two", "next=i:5"}) EXPECT_NE(second.find(kept), std::string::npos) << kept;
}

TEST(Profile, AFileLargerThanTheLimitIsRefusedWholeAndNoSaveOutgrowsIt) {
  SettingsFolder settings;
  const std::string path = settings.Folder().File("big.profile");
  // One value first, then comment-like lines the reader skips, up to the size of each case.
  const auto padded = [](size_t size) {
    std::string text = "[Frame]\nWidth=i:640\n";
    while (text.size() < size) text += std::string(std::min<size_t>(999, size - text.size() - 1), '#') + "\n";
    return text;
  };
  for (const auto& [size, readable] : {std::pair<size_t, bool>{CtkProfile::kMaxFileSize, true},
                                       {CtkProfile::kMaxFileSize + 1, false}}) {
    const std::string text = padded(size);
    ASSERT_EQ(text.size(), size);
    settings.Folder().Write("big.profile", text);
    CtkProfile profile(path);
    EXPECT_EQ(profile.Load(), readable) << size;
    EXPECT_EQ(profile.GetInt(CtbString("Frame"), CtbString("Width"), 7), readable ? 640 : 7) << size;
  }
  // A value that would make the file too large is kept for the run and not written.
  CtkProfile profile(settings.Folder().File("grown.profile"));
  ASSERT_TRUE(profile.Load());
  ASSERT_TRUE(profile.WriteInt(CtbString("Frame"), CtbString("Width"), 640));
  const std::string before = testsupport::ReadFileBytes(settings.Folder().File("grown.profile"));
  const CtbString huge(std::string(CtkProfile::kMaxFileSize, 'a').c_str());
  EXPECT_FALSE(profile.WriteString(CtbString("Frame"), CtbString("Title"), huge));
  EXPECT_EQ(testsupport::ReadFileBytes(settings.Folder().File("grown.profile")), before);
  EXPECT_EQ(profile.GetString(CtbString("Frame"), CtbString("Title"), CtbString("")).GetLength(), int(CtkProfile::kMaxFileSize));
}

TEST(Profile, NamesCannotLeaveTheSettingsFolder) {
  SettingsFolder settings;
  const std::string base = settings.Folder().File("config") + "/";
  EXPECT_EQ(CtkProfile::PathForName(CtbString("../../etc/x")), base + ".._.._etc_x.profile");
  EXPECT_EQ(CtkProfile::PathForName(CtbString("..")), base + "_...profile");
}

class TestApplication : public CtxApplication {
 public:
  std::function<int()> loop;
 protected:
  int RunMessageLoop() override { return loop ? loop() : 0; }
};

class RescuedDocument : public CtxDocument {
 public:
  void SaveRescueCopy(const CtbString& path) override { saved = Str(path); }
  std::string saved;
};

TEST(ApplicationStart, FirstStartBuildsAndStoresTheDefaultPreferencesPath) {
  SettingsFolder settings;
  {
    TestApplication app;
    EXPECT_EQ(CtbApplication::GetApp(), &app);
    app.SetProfileName(CtbString("Stitcher"));
    EXPECT_TRUE(app.Initialize(CtbString("Stitcher"), CtbString(""), 0));
    CtbString expected = CtbPath::GetModuleDirectory();
    if (Str(expected).back() != '/') expected += u'/';
    expected += CtbString("Stitcher.ini");
    EXPECT_EQ(Str(app.GetPreferencesPath()), Str(expected));
  }
  EXPECT_EQ(CtbApplication::GetApp(), nullptr);
  CtkProfile stored(CtkProfile::PathForName(CtbString("Stitcher")));
  ASSERT_TRUE(stored.Load());
  const std::string path = Str(stored.GetString(CtbString(""), CtbString("Preferences File"), CtbString("")));
  EXPECT_NE(path.find("Stitcher.ini"), std::string::npos);
}

TEST(ApplicationStart, AStoredPathIsUsedUnchangedEvenWithoutItsFile) {
  SettingsFolder settings;
  const std::string missing = settings.Folder().File("nowhere/prefs.ini");
  {
    CtkProfile profile(CtkProfile::PathForName(CtbString("Stitcher")));
    profile.WriteString(CtbString(""), CtbString("Preferences File"), CtbString(missing.c_str()));
  }
  TestApplication app;
  app.SetProfileName(CtbString("Stitcher"));
  EXPECT_TRUE(app.Initialize(CtbString("Stitcher"), CtbString("/tmp/rescue.pano"), 3));
  EXPECT_EQ(Str(app.GetPreferencesPath()), missing);
  EXPECT_EQ(Str(app.GetRescuePath()), "/tmp/rescue.pano");
  struct stat st;
  EXPECT_NE(stat(missing.c_str(), &st), 0);
}

TEST(ApplicationVersion, WithoutAVersionTwoZeros) {
  TestApplication app;
  EXPECT_EQ(Str(app.GetVersionString()), "0.0");
  app.SetVersion({3, 14, 1, 592});
  EXPECT_EQ(Str(app.GetVersionString()), "3.14");
}

TEST(FatalError, InternalErrorWithRescueSavesTheDocument) {
  RecordingPrompter prompter;
  TestApplication app;
  app.SetProductName(CtbString("Stitcher"));
  app.Initialize(CtbString("Stitcher"), CtbString("/tmp/rescue.pano"), 0);
  RescuedDocument document;
  app.SetCurrentDocument(&document);
  app.loop = []() -> int { throw 42; };
  EXPECT_EQ(app.Run(), -1);
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(prompter.Prompts()[0].text, "Stitcher internal error. Aborting. Saving current project to /tmp/rescue.pano.");
  EXPECT_EQ(prompter.Prompts()[0].icon, 0);
  EXPECT_EQ(prompter.Prompts()[0].buttons, 0);
  EXPECT_EQ(document.saved, "/tmp/rescue.pano");
}

TEST(FatalError, OutOfMemoryWithoutDocumentSavesNothing) {
  RecordingPrompter prompter;
  TestApplication app;
  app.SetProductName(CtbString("Stitcher"));
  app.loop = []() -> int { CtbOutOfMemoryHandler(); };
  EXPECT_EQ(app.Run(), -1);
  EXPECT_TRUE(CtbIsOutOfMemory());
  CtbSetOutOfMemory(false);
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(prompter.Prompts()[0].text, "Stitcher has run out of memory. Aborting.");
}

TEST(FatalError, ATranslatedTextThatDoesNotFitItsArgumentIsNotUsedAsAFormat) {
  RecordingPrompter prompter;
  CtbMessageServer& server = CtbMessageServer::GetInstance();
  const CtbString original = server.GetMessage(14000007);
  server.SetMessage(14000007, CtbString("%s crashed at %d %n"));
  TestApplication app;
  app.SetProductName(CtbString("Stitcher %n%s"));
  app.ReportFatalError(nullptr);
  server.SetMessage(14000007, original);
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(prompter.Prompts()[0].text, "Stitcher %n%s internal error. Aborting.");
}

struct PromptCase {
  const char* name;
  int kind, buttons, defaultButton;
  int icon, platformButtons, platformDefault;
  int platformAnswer, answer;
};

class PrompterMapping : public testing::TestWithParam<PromptCase> {};

TEST_P(PrompterMapping, KindsButtonsDefaultsAndAnswers) {
  const PromptCase& c = GetParam();
  RecordingPrompter prompter;
  prompter.QueueAnswer(c.platformAnswer);
  auto backend = std::make_unique<plat::HeadlessBackend>();
  plat::HeadlessBackend* beeps = backend.get();
  plat::WindowSystem::Current().SetBackend(std::move(backend));
  CtxMessagePrompter box;
  EXPECT_EQ(box.Prompt(CtbString("Question?"), c.kind, c.buttons, c.defaultButton, 77), c.answer);
  // Every box comes with the standard beep.
  EXPECT_EQ(beeps->GetBeepCount(), 1);
  plat::WindowSystem::Current().SetBackend(nullptr);
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(prompter.Prompts()[0].text, "Question?");
  EXPECT_EQ(prompter.Prompts()[0].icon, c.icon);
  EXPECT_EQ(prompter.Prompts()[0].buttons, c.platformButtons);
  EXPECT_EQ(prompter.Prompts()[0].defaultButton, c.platformDefault);
  EXPECT_EQ(prompter.Prompts()[0].helpContext, 77);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrompterMapping,
    testing::Values(PromptCase{"UnknownKindAndButtonsGiveAPlainOkBox", 7, 9, 0, -1, 0, 1, 1, 1},
                    PromptCase{"YesNoCancelWithCancelDefault", 3, 3, 3, 3, 3, 3, 2, 2},
                    PromptCase{"StopOkCancelSecondDefault", 0, 1, 2, 0, 1, 2, 1, 1},
                    PromptCase{"AbortRetryIgnoreAnswersIgnore", 1, 5, 9, 1, 5, 1, 7, 7},
                    PromptCase{"RetryCancelAnswersRetry", 2, 4, 1, 2, 4, 1, 6, 6},
                    PromptCase{"YesNoAnswersNo", 3, 2, 0, 3, 2, 1, 4, 4},
                    PromptCase{"AnUnknownAnswerIsZero", 0, 0, 0, 0, 0, 1, 12, 0}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

TEST(Launcher, ArgumentsReachTheProgramUntouched) {
  TempFolder folder;
  const std::string log = folder.File("args.txt");
  const std::string script =
      folder.Write("opener.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > " + log + "\n");
  chmod(script.c_str(), 0700);
  CtxLauncher::SetOpener(script);
  EXPECT_TRUE(CtxLauncher::Open(CtbString("my photo; rm -rf x $(id).jpg")));
  EXPECT_EQ(testsupport::ReadFileBytes(log), "my photo; rm -rf x $(id).jpg|");
  EXPECT_TRUE(CtxLauncher::OpenDocument(CtbString("b.txt"), 5));
  EXPECT_EQ(testsupport::ReadFileBytes(log), "b.txt|");
  CtxLauncher::SetOpener("/nonexistent/opener");
  EXPECT_FALSE(CtxLauncher::Open(CtbString("c.txt")));
  CtxLauncher::SetOpener("xdg-open");
}

}  // namespace
