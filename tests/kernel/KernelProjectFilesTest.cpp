// The main kernel's project file commands through the kernel and its data ids: save, load, revert,
// with their notices in order, the modified flag, moved and replaced images, and a damaged file that
// leaves the open project as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "kernel/CtbDataServer.h"
#include "kernel/CtbKernel.h"
#include "kernel/CtbKernelNotifiers.h"
#include "project/CtbCheckFileHandler.h"
#include "scene/CsgTexture.h"
#include "tests/project/SampleProject.h"
#include "tests/support/TempFolder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;

// Records the project's notices in order ("domain/type") and the prompts' texts; answers prompts
// with `answer`.
class Witness : public CtbSubscriber {
 public:
  // The three domains feed one list, so a test can check the order of project, selection and
  // prompt notices against each other. A witness made after the setup steps records none of their
  // notices.
  Witness() {
    Subscribe(kCtbDatabaseDomain);
    Subscribe(kCtbSelectionDomain);
    Subscribe(kCtbMessagePromptDomain);
  }
  void Notify(CtbNotifier* notifier) override {
    events.push_back(std::to_string(notifier->domain) + "/" + std::to_string(notifier->type));
    if (auto* prompt = dynamic_cast<CtbMessagePromptNotifier*>(notifier)) {
      prompts.push_back(prompt->m_text.ToStdString());
      // The answer goes back inside the notice itself: the kernel reads this field once the prompt
      // has been published.
      prompt->m_answer = answer;
    }
  }
  std::vector<std::string> events;
  std::vector<std::string> prompts;
  int32_t answer = plat::kPromptAnswerOk;
};

// Answers every missing image with one file.
class ImageAnswerer : public CtbSubscriber {
 public:
  explicit ImageAnswerer(std::string file) : file_(std::move(file)) { Subscribe(CtbShotNotFoundNotifier::kDomain); }
  void Notify(CtbNotifier* notifier) override {
    // The cast is unchecked and holds because this class subscribes to the one domain that carries
    // this notice; subscribing to another would need a dynamic_cast as in Witness.
    auto* missing = static_cast<CtbShotNotFoundNotifier*>(notifier);
    ++asked;
    missing->fileName = CtbString(file_);
    missing->replaced = true;
  }
  int asked = 0;

 private:
  std::string file_;
};

class KernelProjectFiles : public ::testing::Test {
 protected:
  // The kernel serves as its own main kernel and action owner, and the server is bound so that the
  // Save and Revert commands can be run by id. These tests need no preferences kernel.
  KernelProjectFiles() : kernel_(false) {
    kernel_.SetActionOwner(&kernel_);
    kernel_.Bind(&kernel_, &server_, nullptr);
  }

  // The sample project saved as trip.tbs with its photos, then the kernel emptied.
  std::string SaveSample() {
    sample_project::FillProject(*kernel_.GetDatabase(), folder_.Path());
    // The photos have to exist on disk, because a later load looks for the image of each shot and
    // fails when one is found nowhere. EXPECT is used since ASSERT cannot return from a function
    // that yields a string.
    EXPECT_TRUE(sample_project::WritePhotos(folder_.Path()));
    const std::string path = folder_.File("trip.tbs");
    EXPECT_TRUE(kernel_.SaveProjectAs(CtbString(path)));
    // Emptied, so that shots counted after a load must have come from the file and not from this
    // fill.
    kernel_.NewProject();
    return path;
  }

  int ShotCount() { return kernel_.GetDatabase()->GetShotIterator().Count(); }

  // Declared first, so it outlives the server and the kernel, which may still refer to files in
  // it.
  TempFolder folder_;
  CtbDataServer server_;
  CtbKernel kernel_;
};

TEST_F(KernelProjectFiles, SaveAsAnnouncesTheNameThenTheSave) {
  Witness witness;
  sample_project::FillProject(*kernel_.GetDatabase(), folder_.Path());
  ASSERT_TRUE(kernel_.SaveProjectAs(CtbString(folder_.File("trip.tbs"))));
  // Type 3 reports the new name and type 2 the finished save. The name comes first because it is
  // taken over before the file is written, which is why a failed save has to announce the old name
  // again.
  EXPECT_EQ(witness.events, (std::vector<std::string>{"1000000/3", "1000000/2"}));
  EXPECT_FALSE(kernel_.GetDatabase()->IsModified());
}

TEST_F(KernelProjectFiles, LoadAnnouncesNameShotsLoadedAndSelectionInOrder) {
  const std::string path = SaveSample();
  const std::string saved = ReadFileBytes(path);
  Witness witness;
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  // The name, then one type 4 notice for each of the three shots, then type 0 for the loaded
  // project, and last the selection from its own domain. Listeners may thus count on the shots
  // being there when the project is reported as loaded.
  EXPECT_EQ(witness.events, (std::vector<std::string>{"1000000/3", "1000000/4", "1000000/4", "1000000/4",
                                                      "1000000/0", "1000004/0"}));
  EXPECT_EQ(ShotCount(), 3);
  EXPECT_FALSE(kernel_.GetDatabase()->IsModified());
  EXPECT_EQ(kernel_.GetProjectName().ToStdString(), path);
  // Saved again through the Save command: the same file.
  kernel_.GetDatabase()->SetModified(true);
  ASSERT_TRUE(server_.IsCommandEnabled(CtbKernel::kSaveCommandId));
  server_.ExecuteCommand(CtbKernel::kSaveCommandId);
  EXPECT_FALSE(kernel_.GetDatabase()->IsModified());
  EXPECT_EQ(ReadFileBytes(path), saved);
}

TEST_F(KernelProjectFiles, SaveNewLoadSaveGivesTheSameFileForEveryKindOfElement) {
  sample_project::FillEveryKind(*kernel_.GetDatabase(), folder_.Path());
  ASSERT_TRUE(sample_project::WriteEveryKindPhotos(folder_.Path()));
  const std::string path = folder_.File("every.tbs");
  ASSERT_TRUE(kernel_.SaveProjectAs(CtbString(path)));
  // Kept in memory, because the save at the end writes over the same path. Equal bytes then show
  // that no kind of element loses or reorders anything on its way through the loader.
  const std::string saved = ReadFileBytes(path);
  kernel_.NewProject();
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  EXPECT_FALSE(kernel_.GetDatabase()->IsModified());
  ASSERT_TRUE(kernel_.SaveProject());
  EXPECT_EQ(ReadFileBytes(path), saved);
}

TEST_F(KernelProjectFiles, ADamagedFileLeavesTheOpenProjectAsItWas) {
  const std::string path = SaveSample();
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  // The first 900 bytes make a file that starts like a project and breaks off in the middle.
  const std::string damaged = folder_.Write("damaged.tbs", ReadFileBytes(path).substr(0, 900));
  Witness witness;
  EXPECT_FALSE(kernel_.LoadProject(CtbString(damaged)));
  EXPECT_EQ(kernel_.GetProjectName().ToStdString(), path);
  EXPECT_EQ(ShotCount(), 3);
  // The prompt is the sole notice: no name, shot or selection change is announced, since the file
  // failed before the open project was touched.
  EXPECT_EQ(witness.events, (std::vector<std::string>{"1000003/0"}));
  // The open project stays, so the message says no more than that the load failed.
  ASSERT_EQ(witness.prompts.size(), 1u);
  EXPECT_EQ(witness.prompts[0], "Error during file load.");
}

// A kernel whose shot-loaded step refuses every shot: the file reads in the trial but not into the
// project.
class RefusingKernel : public CtbKernel {
 public:
  RefusingKernel() : CtbKernel(false) {}
  bool OnShotLoaded(CtbShot*, const CtbString&, const CtbString&, const CtbString&) override { return false; }
};

TEST_F(KernelProjectFiles, AFileThatFailsOnlyInTheProjectEmptiesItAndSaysSo) {
  const std::string path = SaveSample();
  RefusingKernel refusing;
  refusing.SetActionOwner(&refusing);
  // Filled beforehand, so that the zero shots below show that the old contents were thrown away.
  // The file passes the trial, the project is then cleared for the real read, and the refusal
  // comes too late to bring the old shots back.
  sample_project::FillProject(*refusing.GetDatabase(), folder_.Path());
  Witness witness;
  EXPECT_FALSE(refusing.LoadProject(CtbString(path)));
  EXPECT_EQ(refusing.GetDatabase()->GetShotIterator().Count(), 0);
  EXPECT_TRUE(refusing.GetProjectName().IsEmpty());
  ASSERT_EQ(witness.prompts.size(), 1u);
  // This wording differs from the damaged-file case, where the project survives; here the user
  // must learn that the document is now empty.
  EXPECT_EQ(witness.prompts[0], "Error during file load. Reverting to an empty document.");
}

TEST_F(KernelProjectFiles, AFailedSaveKeepsTheProjectModified) {
  sample_project::FillProject(*kernel_.GetDatabase(), folder_.Path());
  kernel_.GetDatabase()->SetModified(true);
  Witness witness;
  EXPECT_FALSE(kernel_.SaveProjectAs(CtbString(folder_.File("no/such/folder/trip.tbs"))));
  EXPECT_TRUE(kernel_.GetDatabase()->IsModified());
  ASSERT_EQ(witness.prompts.size(), 1u);
  EXPECT_EQ(witness.prompts[0], "trip.tbs: This file exists with Read Only attributes. Please use another file name.");
}

// Runs three states through the same failing save. Name, database name and modified flag must come
// out as they went in, so the expected values are derived from the case and not written out: a
// project never saved keeps an empty name.
TEST_F(KernelProjectFiles, AFailedSaveAsKeepsTheProjectsNameAndState) {
  // A file where a folder should be: the save fails for anyone, the superuser too.
  const std::string unwritable = folder_.Write("plain", "a file") + "/trip.tbs";
  struct Case {
    const char* name;
    bool savedBefore;
    bool changedSince;
  };
  for (const Case& c : {Case{"saved and unchanged", true, false}, Case{"saved and changed since", true, true},
                        Case{"never saved", false, true}}) {
    SCOPED_TRACE(c.name);
    // Drops the name and contents left by the case before, so that "never saved" really starts
    // without a name.
    kernel_.NewProject();
    sample_project::FillProject(*kernel_.GetDatabase(), folder_.Path());
    std::string path;
    if (c.savedBefore) {
      path = folder_.File("trip.tbs");
      ASSERT_TRUE(kernel_.SaveProjectAs(CtbString(path)));
    }
    // A successful save has just cleared the flag, so the change since then is made by raising it
    // again.
    if (c.changedSince) kernel_.GetDatabase()->SetModified(true);
    Witness witness;
    EXPECT_FALSE(kernel_.SaveProjectAs(CtbString(unwritable)));
    EXPECT_EQ(kernel_.GetProjectName().ToStdString(), path);
    EXPECT_EQ(kernel_.GetDatabase()->GetName().ToStdString(), path);
    EXPECT_EQ(kernel_.GetDatabase()->IsModified(), c.changedSince);
    // Whoever showed the new name hears of the old one again; the user hears of the failure once.
    ASSERT_FALSE(witness.events.empty());
    EXPECT_EQ(witness.events.back(), "1000000/3");
    EXPECT_EQ(witness.prompts.size(), 1u);
    // Save goes on to the file the project came from.
    EXPECT_EQ(server_.IsCommandEnabled(CtbKernel::kSaveCommandId), c.savedBefore && c.changedSince);
  }
}

TEST_F(KernelProjectFiles, ACallerThatTellsTheUserItselfGetsTheReasonAndNoPrompt) {
  sample_project::FillProject(*kernel_.GetDatabase(), folder_.Path());
  const std::string path = folder_.Write("plain", "a file") + "/trip.tbs";
  Witness witness;
  // The setting stays in force until it is switched back, and it covers both SaveProjectAs and
  // WriteProjectCopy. A caller that turns it off has to restore it, as is done below, or later
  // failures would pass without a prompt.
  kernel_.SetPromptOnSaveFailure(false);
  EXPECT_FALSE(kernel_.SaveProjectAs(CtbString(path)));
  EXPECT_FALSE(kernel_.WriteProjectCopy(CtbString(path)));
  kernel_.SetPromptOnSaveFailure(true);
  EXPECT_TRUE(witness.prompts.empty());
  // The reason is filled in even with the prompt off. It names the full path and carries the
  // system's error text, here the one for a path that runs through a plain file.
  const std::string reason = kernel_.GetSaveFailureReason().ToStdString();
  EXPECT_NE(reason.find(path), std::string::npos) << reason;
  EXPECT_NE(reason.find("Not a directory"), std::string::npos) << reason;
  ASSERT_TRUE(kernel_.SaveProjectAs(CtbString(folder_.File("trip.tbs"))));
  // A save that succeeds wipes the reason, so text found here belongs to the latest attempt.
  EXPECT_TRUE(kernel_.GetSaveFailureReason().IsEmpty());
}

TEST_F(KernelProjectFiles, AWrittenCopyChangesNothingOfTheProject) {
  sample_project::FillProject(*kernel_.GetDatabase(), folder_.Path());
  // Named before the witness exists, since setting the name sends a notice that would spoil the
  // empty list expected below.
  kernel_.SetProjectName(CtbString(folder_.File("trip.tbs")));
  Witness witness;
  ASSERT_TRUE(kernel_.WriteProjectCopy(CtbString(folder_.File("copy.tbs"))));
  EXPECT_TRUE(witness.events.empty());
  // Unlike a save, writing a copy leaves the project modified and tied to its own file; the
  // changes still have to be saved there.
  EXPECT_TRUE(kernel_.GetDatabase()->IsModified());
  EXPECT_EQ(kernel_.GetProjectName().ToStdString(), folder_.File("trip.tbs"));
  EXPECT_FALSE(ReadFileBytes(folder_.File("copy.tbs")).empty());
}

TEST_F(KernelProjectFiles, RevertThrowsChangesAwayOnlyOnYes) {
  const std::string path = SaveSample();
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  // RemoveShot takes the shot out of the database and hands it back, so the caller owns it and has
  // to delete it.
  delete kernel_.GetDatabase()->RemoveShot(MakeElementId(kElementKindShot, 3), true);
  ASSERT_EQ(ShotCount(), 2);
  {
    // Nobody answers: the question comes back with its default, which is not Yes.
    Witness unanswered;
    unanswered.answer = plat::kPromptAnswerOk;
    // The same question is reached by command id here and by a direct call below; neither Ok nor
    // No counts as consent, and the two remaining shots stay.
    server_.ExecuteCommand(CtbKernel::kRevertCommandId);
    EXPECT_EQ(ShotCount(), 2);
    unanswered.answer = plat::kPromptAnswerNo;
    EXPECT_FALSE(kernel_.RevertProject());
    EXPECT_EQ(ShotCount(), 2);
  }
  // The block above has ended the first witness, so its No cannot mix with this Yes.
  Witness yes;
  yes.answer = plat::kPromptAnswerYes;
  EXPECT_TRUE(kernel_.RevertProject());
  EXPECT_EQ(ShotCount(), 3);
  EXPECT_FALSE(kernel_.GetDatabase()->IsModified());
  EXPECT_EQ(yes.prompts.front(), "Lose all changes since your last save?");
}

TEST_F(KernelProjectFiles, ImagesMovedBesideTheProjectAreFoundAndTheProjectIsModified) {
  const std::string path = SaveSample();
  for (const char* name : {"a", "b", "c"}) {
    const std::string from = folder_.File(std::string("images/") + name + ".jpg");
    // The project file still names images/a.jpg and so on, while the photos now lie next to the
    // project file itself.
    ASSERT_EQ(std::rename(from.c_str(), folder_.File(std::string(name) + ".jpg").c_str()), 0);
  }
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  // The image paths in memory no longer match those in the file, so the project counts as modified
  // right after loading and can be saved with the new places.
  EXPECT_TRUE(kernel_.GetDatabase()->IsModified());
  EXPECT_EQ(kernel_.GetDatabase()->GetShot(MakeElementId(1, 1))->GetImageFile().ToStdString(), folder_.File("a.jpg"));
}

TEST_F(KernelProjectFiles, ASubscriberSuppliesAMissingImageOnceOnly) {
  const std::string path = SaveSample();
  const std::string elsewhere = folder_.File("elsewhere");
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  // Both folder and file name change, so neither the stored path nor a look beside the project
  // finds the photo and the subscriber has to be asked.
  ASSERT_EQ(std::rename(folder_.File("images/b.jpg").c_str(), (elsewhere + "/new-b.png").c_str()), 0);
  ImageAnswerer answerer(elsewhere + "/new-b.png");
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  // A load reads the file in a trial and then into the project, yet the question comes once: the
  // answer from the first reading has to serve the second.
  EXPECT_EQ(answerer.asked, 1);
  EXPECT_TRUE(kernel_.GetDatabase()->IsModified());
  EXPECT_EQ(kernel_.GetDatabase()->GetShot(MakeElementId(1, 2))->GetImageFile().ToStdString(),
            elsewhere + "/new-b.png");
}

TEST_F(KernelProjectFiles, AnImageFoundNowhereFailsTheLoad) {
  const std::string path = SaveSample();
  ASSERT_EQ(std::remove(folder_.File("images/c.jpg").c_str()), 0);
  // No subscriber supplies a replacement here, so one missing photo out of three is enough to
  // refuse the whole project.
  EXPECT_FALSE(kernel_.LoadProject(CtbString(path)));
  EXPECT_EQ(ShotCount(), 0);
  EXPECT_TRUE(kernel_.GetProjectName().IsEmpty());
}

TEST_F(KernelProjectFiles, DeleteDirectoryFilesKeepsTheTexturesInUse) {
  kernel_.SetProjectName(CtbString(folder_.File("trip.tbs")));
  // The texture folder is named after the project file, trip.tbs giving trip_TX, so the project
  // name has to be set before the cleanup can find it.
  const std::string textures = folder_.File("trip_TX");
  ASSERT_EQ(mkdir(textures.c_str(), 0700), 0);
  folder_.Write("trip_TX/used.png", "u");
  folder_.Write("trip_TX/stale.png", "s");
  ASSERT_EQ(mkdir((textures + "/keep").c_str(), 0700), 0);
  auto* texture = new CsgFileTexture();
  texture->SetFileName(CtbString(textures + "/used.png"));
  // The database takes the texture over, and its file name is what marks used.png as in use. The
  // other file has no texture referring to it.
  kernel_.GetDatabase()->AddEntity(texture, false);
  kernel_.DeleteDirectoryFiles();
  EXPECT_EQ(ReadFileBytes(textures + "/used.png"), "u");
  // The file held "s", so reading nothing back shows that it was removed. The subfolder checked
  // next has to survive, as the cleanup deletes files and leaves folders alone.
  EXPECT_EQ(ReadFileBytes(textures + "/stale.png"), "");
  struct stat st;
  EXPECT_EQ(stat((textures + "/keep").c_str(), &st), 0);
}

TEST_F(KernelProjectFiles, ApplicationFilesAreLookedForInTheProgramsFolder) {
  const std::string folder = CtbPath::GetModuleDirectory().ToStdString();
  // The test program looks for itself, the one file sure to lie in the program's folder. The name
  // has to follow the build target if that is renamed.
  CtbString program("velquin_tests_kernel");
  Witness witness;
  // The string is both input and output: a bare name goes in, the full path comes out.
  EXPECT_TRUE(kernel_.FindApplicationFile(program, true));
  EXPECT_EQ(program.ToStdString(), CtbPath::ResolveRelativePath(CtbString("velquin_tests_kernel"),
                                                                CtbPath::GetModuleDirectory()).ToStdString());
  // rfind with position 0 can match at the very start alone, so this checks that the path begins
  // with the folder.
  EXPECT_EQ(program.ToStdString().rfind(folder, 0), 0u);
  EXPECT_TRUE(witness.prompts.empty());

  // An absolute path stays as it is.
  const std::string elsewhere = folder_.Write("custom.ico", "icon");
  CtbString absolute(elsewhere);
  EXPECT_TRUE(kernel_.FindApplicationFile(absolute, true));
  EXPECT_EQ(absolute.ToStdString(), elsewhere);

  CtbString quiet("no-such-file.txt");
  // The second argument decides whether a failure is shown to the user; the result is false either
  // way.
  EXPECT_FALSE(kernel_.FindApplicationFile(quiet, false));
  EXPECT_TRUE(witness.prompts.empty());
  CtbString missing("no-such-file.txt");
  EXPECT_FALSE(kernel_.FindApplicationFile(missing, true));
  ASSERT_EQ(witness.prompts.size(), 1u);
  // Even a failed search rewrites the string, so the message can show the full path that was
  // tried.
  EXPECT_EQ(witness.prompts[0], "Cannot find the file " + missing.ToStdString() + "\nPlease reinstall the application.");
  EXPECT_EQ(missing.ToStdString().rfind(folder, 0), 0u);
}

}  // namespace

namespace {

TEST_F(KernelProjectFiles, ARevertToAnUnreadableFileKeepsTheProjectAsItSays) {
  const std::string path = SaveSample();
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  delete kernel_.GetDatabase()->RemoveShot(MakeElementId(kElementKindShot, 3), true);
  ASSERT_EQ(ShotCount(), 2);
  const std::string saved = ReadFileBytes(path);
  // Overwrites the project's own file with its first 900 bytes, so the revert reads something
  // broken at the path it knows.
  folder_.Write("trip.tbs", saved.substr(0, 900));
  Witness yes;
  yes.answer = plat::kPromptAnswerYes;
  EXPECT_FALSE(kernel_.RevertProject());
  EXPECT_EQ(ShotCount(), 2);
  EXPECT_EQ(kernel_.GetProjectName().ToStdString(), path);
  // The removed shot is still an unsaved change, and the flag has to go on saying so after the
  // failed revert.
  EXPECT_TRUE(kernel_.GetDatabase()->IsModified());
  // The first prompt asks whether to lose the changes, the second reports the failure. Consent
  // alone does not cost the user the open project; the file must also prove readable.
  ASSERT_EQ(yes.prompts.size(), 2u);
  EXPECT_EQ(yes.prompts[1], "Error during file load.");
}

// Counts the questions for a missing texture and leaves them unanswered.
class TextureAsked : public CtbSubscriber {
 public:
  TextureAsked() { Subscribe(CtbFileNotFoundNotifier::kDomain); }
  // The notice goes back without a file name, which stands for a user who has no replacement to
  // offer.
  void Notify(CtbNotifier*) override { ++asked; }
  int asked = 0;
};

TEST_F(KernelProjectFiles, AMissingTextureIsAskedForOnceAndKeepsItsFile) {
  const std::string path =
      folder_.Write("tex.tbs", "<TBML><MTL i=\"1\" n=\"wood\"><MAP img=\"textures/wood.png\"/></MTL></TBML>");
  TextureAsked asked;
  // A missing texture does not stop the load, unlike a missing photo.
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  EXPECT_EQ(asked.asked, 1);
  ASSERT_TRUE(kernel_.SaveProject());
  // The relative path is written back as the file had it, so a texture that turns up later is
  // found again.
  EXPECT_NE(ReadFileBytes(path).find("<MAP img=\"textures/wood.png\"/>"), std::string::npos) << ReadFileBytes(path);
}

TEST_F(KernelProjectFiles, ASaveThatFailsForTheProjectItselfSaysWhyAndKeepsTheFile) {
  const std::string path = SaveSample();
  ASSERT_TRUE(kernel_.LoadProject(CtbString(path)));
  const std::string saved = ReadFileBytes(path);
  auto* shot = new CtbShot();  // a shot without a camera cannot be written
  shot->SetName("bare");
  // The database takes the shot over, so the test does not delete it.
  kernel_.GetDatabase()->AddShot(shot, false);
  Witness witness;
  EXPECT_FALSE(kernel_.SaveProject());
  ASSERT_EQ(witness.prompts.size(), 1u);
  EXPECT_EQ(witness.prompts[0],
            "trip.tbs could not be saved: a part of the project could not be written. The file was left as it was.");
  // The failure arises while the project is being written out, yet the old file keeps all its
  // bytes: nothing reaches it until the whole project could be written.
  EXPECT_EQ(ReadFileBytes(path), saved);
}

TEST_F(KernelProjectFiles, AProjectOpenedByARelativePathIsKnownByItsAbsolutePath) {
  const std::string path = SaveSample();
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
  ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
  // The result is kept and asserted after the old working directory is back. An ASSERT at this
  // point would leave the test at once, and later tests in the same process would run in the wrong
  // folder.
  const bool loaded = kernel_.LoadProject(CtbString("trip.tbs"));
  ASSERT_EQ(chdir(previous), 0);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(ShotCount(), 3);
  EXPECT_EQ(kernel_.GetProjectName().ToStdString(), path);
}

// A kernel that keeps a shot whose photo is found nowhere, as the project tool does.
class KeepingKernel : public CtbKernel {
 public:
  KeepingKernel() : CtbKernel(false) {}
  // The photos named in the path cases do not exist on this machine; without this answer the load
  // would fail before a path could be written back.
  bool KeepsShotWithoutImage(const CtbShot&, const CtbString&, bool) override { return true; }
};

// The value of the first `attribute="..."` after `element` in a saved project.
std::string AttributeOf(const std::string& project, const std::string& element, const std::string& attribute) {
  const size_t at = project.find(element);
  if (at == std::string::npos) return "(no " + element + ")";
  // The leading blank keeps a short name from matching the tail of a longer one, such as w inside
  // sw.
  const size_t begin = project.find(" " + attribute + "=\"", at);
  if (begin == std::string::npos) return "(no " + attribute + ")";
  // Skips the blank, the equals sign and the opening quote: for img the match is 6 characters
  // long, 3 + 3.
  const size_t value = begin + attribute.size() + 3;
  return project.substr(value, project.find('"', value) - value);
}

struct PathFormCase {
  const char* name;
  const char* photo;   // as the project names them
  const char* output;
  const char* photoWritten;  // as the first save writes them
  const char* outputWritten;
};

void PrintTo(const PathFormCase& c, std::ostream* out) { *out << c.name; }

class ProjectPathForms : public testing::TestWithParam<PathFormCase> {};

// A photo and a panorama output named in the forms a project written on Windows holds are saved
// the first time as every later save writes them: a relative path, in either separator, stays
// relative to the project; a drive or share path stays as the file names it; a rooted path names
// this machine's root. No folder of this machine the file did not name is written.
TEST_P(ProjectPathForms, TheFirstSaveWritesWhatTheFileNamedAndTheSecondTheSame) {
  const PathFormCase& c = GetParam();
  TempFolder folder;
  // The project lies one folder down, so that paths starting with two dots still end inside the
  // temporary folder.
  ASSERT_EQ(mkdir(folder.File("in").c_str(), 0700), 0);
  const std::string path = folder.Write(
      "in/p.tbs", std::string("<TBML><CINF i=\"1\" fbw=\"36\" fbh=\"24\" sw=\"640\" sh=\"480\"/>") +
                      "<SHOT i=\"1\" ci=\"1\" w=\"640\" h=\"480\"><IPLN img=\"" + c.photo +
                      "\"/><CFRM fovx=\"50\"/></SHOT><MOSAIC n=\"Panorama\" sl=\"1\"><CFRM fovx=\"60\"/>" +
                      "<PAN pf=\"cyl\" path=\"" + c.output + "\" w=\"2000\"/></MOSAIC></TBML>");
  const std::string saved = folder.File("in/first.tbs");
  {
    // The first kernel lives in its own block, so the second one starts from the saved file alone
    // and inherits nothing.
    KeepingKernel kernel;
    ASSERT_TRUE(kernel.LoadProject(CtbString(path)));
    ASSERT_TRUE(kernel.SaveProjectAs(CtbString(saved)));
  }
  // Read before the second save, which goes to the same path and would otherwise leave nothing to
  // compare with.
  const std::string first = ReadFileBytes(saved);
  EXPECT_EQ(AttributeOf(first, "<IPLN", "img"), c.photoWritten) << first;
  EXPECT_EQ(AttributeOf(first, "<PAN", "path"), c.outputWritten) << first;
  KeepingKernel again;
  ASSERT_TRUE(again.LoadProject(CtbString(saved)));
  ASSERT_TRUE(again.SaveProject());
  // The first save may change how a path is spelled, but its own output must be stable: loading
  // and saving it again may not alter a byte.
  EXPECT_EQ(ReadFileBytes(saved), first);
}

INSTANTIATE_TEST_SUITE_P(
    WindowsAndPosix, ProjectPathForms,
    testing::Values(
        PathFormCase{"RelativeWithBackslashes", "..\\photos\\a.jpg", "out\\p", "../photos/a.jpg", "out/p"},
        PathFormCase{"RelativeWithBackslashesDown", "photos\\sub\\a.jpg", "..\\out\\p", "photos/sub/a.jpg",
                     "../out/p"},
        PathFormCase{"RelativeWithSlashes", "../photos/a.jpg", "out/p", "../photos/a.jpg", "out/p"},
        PathFormCase{"Drive", "C:\\photos\\a.jpg", "D:\\out\\p", "C:\\photos\\a.jpg", "D:\\out\\p"},
        PathFormCase{"DriveWithSlashes", "C:/photos/a.jpg", "D:/out/p", "C:\\photos\\a.jpg", "D:\\out\\p"},
        // The portable form of a drive and of a share, as earlier saves wrote them, still reads.
        PathFormCase{"DriveInThePortableForm", "/C:/photos/a.jpg", "/D:/out/p", "C:\\photos\\a.jpg",
                     "D:\\out\\p"},
        PathFormCase{"Share", "\\\\srv\\share\\a.jpg", "\\\\srv\\share\\out\\p",
                     "\\\\srv\\share\\a.jpg", "\\\\srv\\share\\out\\p"},
        PathFormCase{"ShareInThePortableForm", "///srv/share/a.jpg", "///srv/share/out/p",
                     "\\\\srv\\share\\a.jpg", "\\\\srv\\share\\out\\p"},
        PathFormCase{"Rooted", "\\velquin-photos\\a.jpg", "\\velquin-out\\p", "/velquin-photos/a.jpg",
                     "/velquin-out/p"}),
    [](const testing::TestParamInfo<PathFormCase>& info) { return std::string(info.param.name); });

}  // namespace
