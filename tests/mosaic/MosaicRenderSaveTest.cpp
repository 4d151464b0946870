// Render and save through the mosaic kernel with the real engine: two colour views of the synthetic
// world, the project's reference image of 640 x 480 with the focal 622.222, and every output format
// written to a temporary folder. The files are read back by ImageMagick's identify and the camera
// file by xmllint.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "database/CtbHotSpot.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPngSaver.h"
#include "image/io/CtbTiffTagCopier.h"
#include "mosaic/CmosMovieServices_Itf.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "tests/mosaic/MosaicKernelFixture.h"
#include "tests/support/TempFolder.h"

#include <tiffio.h>

namespace mosaictest {
namespace {

using testsupport::HaveProgram;
using testsupport::RunCommand;

constexpr double kReferenceFocal = 622.222;

// A saver that fails from its n-th save on, to stand for a disc that fills up mid-render.
class FailingSaver : public CtbJPGSaver {
 public:
  explicit FailingSaver(int* countdown) : countdown_(countdown) {}
  FailingSaver* Clone() const override { return new FailingSaver(*this); }
  bool Save(const CtbImage* image, const std::string& path) override {
    if (--*countdown_ < 0) return false;
    return CtbJPGSaver::Save(image, path);
  }

 private:
  int* countdown_;
};

class RenderingKernel : public TestMosaicKernel {
 public:
  std::unique_ptr<CtbImageSaver> CreateImageSaver(int imageFormat) const override {
    if (failAfter >= 0) return std::make_unique<FailingSaver>(&failAfter);
    return CmosKernel::CreateImageSaver(imageFormat);
  }
  // Moves of finished outputs fail at the n-th (from 1), to stand for a move the system refuses
  // half-way through a render's outputs.
  bool MoveStagedOutput(const std::string& staged, const std::string& target) override {
    if (++moves == failMoveAt) return false;
    return CmosKernel::MoveStagedOutput(staged, target);
  }
  mutable int failAfter = -1;
  int moves = 0;
  int failMoveAt = -1;
};

// Answers the overwrite question and keeps what the render announced.
class RenderListener : public CtbSubscriber {
 public:
  RenderListener() {
    Subscribe(kCtbPromptOverwriteFileDomain);
    Subscribe(kCtbMessagePromptDomain);
    Subscribe(kCmosRenderedDomain);
  }
  void Notify(CtbNotifier* notifier) override {
    if (auto* question = dynamic_cast<CtbPromptOverwriteFileNotifier*>(notifier)) {
      ++overwriteQuestions;
      question->answer = allowOverwrite;
    } else if (auto* prompt = dynamic_cast<CtbMessagePromptNotifier*>(notifier)) {
      messages.push_back(prompt->m_text.ToStdString());
    } else if (auto* face = dynamic_cast<CmosCubeSideRenderedNotifier*>(notifier)) {
      faces.push_back(face->failed ? -1 : face->face);
      if (face->image != nullptr) faceWidths.push_back(face->image->GetWidth());
    } else if (auto* image = dynamic_cast<CmosImageRenderedNotifier*>(notifier)) {
      if (image->image != nullptr) images.emplace_back(image->image->GetWidth(), image->image->GetHeight());
    }
  }
  bool allowOverwrite = true;
  int overwriteQuestions = 0;
  std::vector<std::string> messages;
  std::vector<int> faces;
  std::vector<int> faceWidths;
  std::vector<std::pair<int, int>> images;
};

std::string Identify(const std::string& path) {
  int status = 0;
  std::string out = RunCommand("identify -format '%w %h %m' '" + path + "' 2>/dev/null", &status);
  return status == 0 ? out : "unreadable";
}

// An XPath value of the file, as xmllint gives it (without its final line feed).
std::string XPath(const std::string& file, const std::string& expression) {
  std::string value = RunCommand("xmllint --xpath '" + expression + "' '" + file + "'");
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::istringstream list(RunCommand("ls -A '" + folder + "'"));
  for (std::string line; std::getline(list, line);) names.push_back(line);
  return names;
}

class RenderSave : public testing::Test {
 protected:
  RenderSave() : kernel(false) {
    RegisterDefaultMessages();
    kernel.SetActionOwner(&renderer);
    kernel.Bind(&kernel, &server, nullptr);
    renderer.Bind(&kernel, &server, nullptr);
    renderer.SetAnimationFrameMilliseconds(0);
    stitch = new CtbStitch();
    stitch->focal = kReferenceFocal / 2;
    stitch->panoramaCamera.focal = kReferenceFocal / 2;
    stitch->id = Database().AddStitch(stitch, false);
    Database().Select(stitch->id);
    for (double pan : {-12.0, 12.0}) {
      testsupport::SceneCamera view = stitchtest::View(pan, 0, 320, 240);
      view.focal = kReferenceFocal / 2;
      view.cx = 160;
      view.cy = 120;
      auto* shot = new CtbShot();
      shot->SetImageSize(view.width, view.height);
      shot->GetCamera().SetFrame(0, testsupport::CameraParametersOf(view));
      shot->id = Database().AddShot(shot, false);
      shot->SetGroup(1);
      renderer.SetShotImage(shot->id, stitchtest::World().RenderColour(view));
      stitch->members[shot->id] = shot;
    }
    CtbCameraParameters reference;
    reference.focal = kReferenceFocal;
    renderer.SetStitchCamera(640, 480, reference);
  }

  CtbDatabase& Database() { return *kernel.GetDatabase(); }

  // The project's output settings, applied through the settings group.
  void Configure(int format, int imageFormat, int width, const std::string& name = "pano", int naming = 0,
                 bool cameraFile = false) {
    renderer.LoadGroup(CmosKernel::kRenderSettingsGroup);
    CtbQuiltorRenderParams& settings = renderer.GetRenderSettings();
    settings.outputFormat = format;
    settings.imageFileType = imageFormat;
    settings.outputFolder = CtbString(folder.Path());
    settings.outputBaseName = CtbString(name);
    settings.cubeFaceNaming = naming;
    settings.cameraFile = cameraFile ? 1 : 0;
    settings.width = width;
    renderer.SetPanoramaTypeFromFormat(settings, false);
    renderer.ApplyGroup(CmosKernel::kRenderSettingsGroup);
  }

  bool Save() {
    renderer.PrepareCommandRender(false);
    if (!renderer.IsRendering()) return false;
    renderer.RenderAndSave(false, false);
    EXPECT_FALSE(renderer.IsBusy());
    return renderer.IsRendering();
  }

  std::string Path(const std::string& name) const { return folder.File(name); }

  CtbDataServer server;
  CtbKernel kernel;
  RenderingKernel renderer;
  RenderListener heard;
  testsupport::TempFolder folder;
  CtbStitch* stitch = nullptr;
};

struct SizeCase {
  const char* name;
  int format;
  int requested;
  int width, height;
};

class RenderSizes : public RenderSave, public testing::WithParamInterface<SizeCase> {};

TEST_P(RenderSizes, TheSavedJpegHasTheSizeTheFormatGives) {
  const SizeCase& c = GetParam();
  Configure(c.format, 2, c.requested);
  ASSERT_TRUE(Save());
  EXPECT_EQ(Identify(Path("pano.jpg")), std::to_string(c.width) + " " + std::to_string(c.height) + " JPEG");
  // The buffers the render's tiles shared are given back once the image is saved.
  EXPECT_EQ(renderer.GetRenderBufferSize(), 0);
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pano.jpg"});
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderSizes,
                         testing::Values(SizeCase{"Planar", 5, 1000, 1000, 750},
                                         SizeCase{"Cylinder", 8, 2000, 2000, 234},
                                         SizeCase{"Sphere", 7, 2002, 2000, 1000}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

struct FileCase {
  const char* name;
  int imageFormat;
  const char* file;
  const char* identified;  // null when identify cannot read the format
};

class RenderFiles : public RenderSave, public testing::WithParamInterface<FileCase> {};

TEST_P(RenderFiles, EveryImageFormatIsWrittenUnderItsExtension) {
  const FileCase& c = GetParam();
  Configure(5, c.imageFormat, 200);
  ASSERT_TRUE(Save());
  EXPECT_TRUE(FileExists(Path(c.file)));
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{c.file});
  if (c.identified != nullptr) {
    EXPECT_EQ(Identify(Path(c.file)), std::string("200 150 ") + c.identified);
  }
}

INSTANTIATE_TEST_SUITE_P(ImageFormats, RenderFiles,
                         testing::Values(FileCase{"Iff", 1, "pano.iff", nullptr},
                                         FileCase{"Jpeg", 2, "pano.jpg", "JPEG"},
                                         FileCase{"Pic", 3, "pano.pic", nullptr},
                                         FileCase{"Png", 4, "pano.png", "PNG"},
                                         FileCase{"Ppm", 5, "pano.ppm", "PPM"},
                                         FileCase{"Sgi", 6, "pano.sgi", "SGI"},
                                         FileCase{"Tga", 7, "pano.tga", "TGA"},
                                         FileCase{"Tiff", 8, "pano.tif", "TIFF"}),
                         [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

TEST_F(RenderSave, ATiffIsUncompressedEightBitRgb) {
  Configure(5, 8, 200);
  ASSERT_TRUE(Save());
  TIFF* tiff = TIFFOpen(Path("pano.tif").c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  uint16_t compression = 0, bits = 0, samples = 0, photometric = 0;
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFClose(tiff);
  EXPECT_EQ(compression, COMPRESSION_NONE);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(samples, 3);
  EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
  // The views cover the middle of the plane; its corners lie outside them.
  std::unique_ptr<CtbImage> image(CtbImageLoaderRegistry::Shared().Load(Path("pano.tif").c_str()));
  ASSERT_NE(image, nullptr);
  const auto* bits8 = static_cast<const unsigned char*>(image->GetBits());
  const unsigned char* middle = bits8 + int64_t(75) * image->GetRowBytes() + 100 * 3;
  EXPECT_GT(middle[0] + middle[1] + middle[2], 0);
}

TEST_F(RenderSave, CubeFacesAreNamedByLetterOrDigit) {
  for (int naming : {0, 1}) {
    Configure(6, 2, 100, "pano", naming);
    ASSERT_TRUE(Save());
  }
  const std::vector<std::string> expected{"pano1.jpg",   "pano2.jpg",   "pano3.jpg",   "pano4.jpg",
                                          "pano5.jpg",   "pano6.jpg",   "pano_b.jpg",  "pano_d.jpg",
                                          "pano_f.jpg",  "pano_l.jpg",  "pano_r.jpg",  "pano_u.jpg"};
  EXPECT_EQ(FolderNames(folder.Path()), expected);
  for (const std::string& name : expected) EXPECT_EQ(Identify(Path(name)), "100 100 JPEG") << name;
}

TEST_F(RenderSave, ARenderOnlyCubeAnnouncesSixFacesAndWritesNothing) {
  Configure(6, 2, 100);
  renderer.PrepareCommandRender(true);
  ASSERT_TRUE(renderer.IsRendering());
  renderer.RenderAndSave(true, false);
  EXPECT_TRUE(renderer.IsRendering());
  EXPECT_EQ(heard.faces, (std::vector<int>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(heard.faceWidths, std::vector<int>(6, 100));
  EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

TEST_F(RenderSave, TheVrmlWorldNamesTheSixFacesBesideIt) {
  Configure(4, 4, 100);
  ASSERT_TRUE(Save());
  EXPECT_EQ(testsupport::ReadFileBytes(Path("pano.wrl")),
            "#VRML V2.0 utf8\n\nDEF Panorama Background {\n"
            "\tfrontUrl \"pano_f.png\"\n\trightUrl \"pano_r.png\"\n\tbackUrl \"pano_b.png\"\n"
            "\tleftUrl \"pano_l.png\"\n\ttopUrl \"pano_u.png\"\n\tbottomUrl \"pano_d.png\"\n}\n");
  EXPECT_EQ(FolderNames(folder.Path()).size(), 7u);
  EXPECT_EQ(Identify(Path("pano_u.png")), "100 100 PNG");
}

TEST_F(RenderSave, TheVrmlWorldWithDigitsAndNoExtension) {
  renderer.LoadGroup(CmosKernel::kRenderSettingsGroup);
  Configure(4, 2, 100, "pano", 1);
  Database().GetRenderParams().appendExtension = 0;
  ASSERT_TRUE(Save());
  const std::string world = testsupport::ReadFileBytes(Path("pano"));
  EXPECT_NE(world.find("\tfrontUrl \"pano1\"\n"), std::string::npos) << world;
  EXPECT_NE(world.find("\tbottomUrl \"pano6\"\n"), std::string::npos) << world;
}

// The camera file of a render: well-formed for xmllint, with the views' attributes.
TEST_F(RenderSave, TheCameraFileDescribesTheSphereAndItsImage) {
  Configure(7, 2, 400, "pano", 0, true);
  ASSERT_TRUE(Save());
  const std::string cam = Path("pano.cam");
  ASSERT_TRUE(FileExists(cam));
  int status = -1;
  RunCommand("xmllint --noout '" + cam + "'", &status);
  EXPECT_EQ(status, 0);
  auto attribute = [&](const std::string& xpath) { return XPath(cam, "string(" + xpath + ")"); };
  EXPECT_EQ(attribute("/TBML/CINF/@i"), "1");
  EXPECT_EQ(attribute("/TBML/CINF/@sw"), "400");
  EXPECT_EQ(attribute("/TBML/CINF/@sh"), "200");
  EXPECT_EQ(attribute("/TBML/CINF/@fbw"), "36");
  EXPECT_EQ(attribute("/TBML/CINF/@fbh"), "18");
  EXPECT_EQ(attribute("/TBML/CINF/@fovx"), "360");
  EXPECT_EQ(attribute("/TBML/CINF/@fovs"), "1");
  EXPECT_EQ(attribute("/TBML/SHOT/@ci"), "1");
  EXPECT_EQ(attribute("/TBML/SHOT/@w"), "400");
  EXPECT_EQ(attribute("/TBML/SHOT/@h"), "200");
  EXPECT_EQ(attribute("/TBML/SHOT/IPLN/@k"), "5");
  EXPECT_EQ(attribute("/TBML/SHOT/IPLN/@img"), "pano.jpg");
  EXPECT_EQ(attribute("/TBML/@path"), folder.Path() + "/pano.cam");
}

// A folder named by a project file that climbs out of every folder of the user's is asked about;
// unanswered (or No), nothing is rendered there.
TEST_F(RenderSave, AnOutputFolderOutsideTheUsersIsAskedAboutFirst) {
  Configure(7, 2, 400, "pano");
  CtbQuiltorRenderParams& settings = renderer.GetRenderSettings();
  renderer.LoadGroup(CmosKernel::kRenderSettingsGroup);
  settings.outputFolder = CtbString("/velquin-nowhere/../etc/cron.d/");
  renderer.ApplyGroup(CmosKernel::kRenderSettingsGroup);
  EXPECT_FALSE(Save());
  ASSERT_EQ(heard.messages.size(), 1u);
  EXPECT_NE(heard.messages[0].find("/etc/cron.d"), std::string::npos) << heard.messages[0];
  EXPECT_FALSE(FileExists("/etc/cron.d/pano.jpg"));
  // The folder the project saves into is its own: nothing is asked.
  heard.messages.clear();
  Configure(7, 2, 400, "pano");
  EXPECT_TRUE(Save());
  EXPECT_TRUE(heard.messages.empty());
}

// Names outside ASCII are written in the encoding the file declares: xmllint reads them back.
TEST_F(RenderSave, TheCameraFileWritesItsNamesInTheEncodingItDeclares) {
  Configure(7, 2, 400, "pan\u00f6rama", 0, true);
  ASSERT_TRUE(Save());
  const std::string cam = Path("pan\u00f6rama.cam");
  ASSERT_TRUE(FileExists(cam));
  int status = -1;
  RunCommand("xmllint --noout '" + cam + "'", &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(XPath(cam, "string(/TBML/SHOT/IPLN/@img)"), "pan\u00f6rama.jpg");
  EXPECT_EQ(XPath(cam, "string(/TBML/@path)"), folder.Path() + "/pan\u00f6rama.cam");
}

TEST_F(RenderSave, TheCameraFileOfACubeNamesItsFacesByPattern) {
  Configure(6, 2, 100, "pano", 0, true);
  ASSERT_TRUE(Save());
  const std::string cam = Path("pano.cam");
  EXPECT_EQ(XPath(cam, "string(/TBML/SHOT/IPLN/@img)"), "pano_[flbrud].jpg");
  EXPECT_EQ(XPath(cam, "string(/TBML/SHOT/IPLN/@k)"), "2");
  EXPECT_EQ(XPath(cam, "string(/TBML/CINF/@fovx)"), "90");
}

TEST_F(RenderSave, AClosedCylinderWritesTheCylinderThenItsDiscCaps) {
  Configure(9, 4, 400, "pano");
  renderer.PrepareClosedCylinder();
  ASSERT_TRUE(renderer.IsRendering());
  renderer.RenderAndSave(false, false);
  ASSERT_TRUE(renderer.IsRendering());
  renderer.PrepareCylinderCaps();
  ASSERT_TRUE(renderer.IsRendering());
  renderer.RenderAndSave(false, false);
  ASSERT_TRUE(renderer.IsRendering());
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"pano.cam", "pano.png", "pano_d.png", "pano_u.png"}));
  EXPECT_EQ(Identify(Path("pano.png")), "400 126 PNG");
  for (const char* cap : {"pano_u.png", "pano_d.png"}) {
    std::unique_ptr<CtbImage> image(CtbImageLoaderRegistry::Shared().Load(Path(cap).c_str()));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), image->GetHeight());
    const int n = image->GetWidth();
    const auto* corner = static_cast<const unsigned char*>(image->GetBits());
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0) << cap;
    const auto* last = corner + int64_t(n - 1) * image->GetRowBytes() + int64_t(n - 1) * 3;
    EXPECT_EQ(last[0] + last[1] + last[2], 0) << cap;
  }
  const std::string cam = Path("pano.cam");
  EXPECT_EQ(XPath(cam, "count(/TBML/CINF)"), "2");
  EXPECT_EQ(XPath(cam, "string(/TBML/SHOT[1]/IPLN/@img)"), "pano.png");
  EXPECT_EQ(XPath(cam, "string(/TBML/SHOT[2]/IPLN/@img)"), "pano_[ud].png");
  EXPECT_EQ(XPath(cam, "string(/TBML/SHOT[2]/IPLN/@k)"), "4");
}

// Existing outputs: one question for the whole render; a refusal writes nothing.
TEST_F(RenderSave, OverwritingIsAskedOnceAndARefusalKeepsTheOldFiles) {
  folder.Write("pano_f.jpg", "old front");
  folder.Write("pano_r.jpg", "old right");
  Configure(6, 2, 100);
  heard.allowOverwrite = false;
  EXPECT_FALSE(Save());
  EXPECT_EQ(heard.overwriteQuestions, 1);
  EXPECT_EQ(testsupport::ReadFileBytes(Path("pano_f.jpg")), "old front");
  EXPECT_EQ(FolderNames(folder.Path()).size(), 2u);

  heard.allowOverwrite = true;
  EXPECT_TRUE(Save());
  EXPECT_EQ(heard.overwriteQuestions, 2);
  EXPECT_EQ(Identify(Path("pano_f.jpg")), "100 100 JPEG");
  EXPECT_EQ(FolderNames(folder.Path()).size(), 6u);
}

TEST_F(RenderSave, AFolderThatTakesNoFilesIsNotWritable) {
  // A folder below a plain file takes no files, whoever runs the test.
  folder.Write("plain", "x");
  Configure(5, 2, 200);
  CtbQuiltorRenderParams& project = Database().GetRenderParams();
  project.outputFolder = CtbString(Path("plain") + "/");
  EXPECT_FALSE(Save());
  ASSERT_EQ(heard.messages.size(), 1u);
  EXPECT_EQ(heard.messages[0], Path("plain") + "/pano.jpg is not writable.");
  EXPECT_FALSE(renderer.IsBusy());
}

// A saver that fails on the third face: the render fails, reports it, and leaves the folder as it
// was before, the user's earlier faces included.
TEST_F(RenderSave, AFailedFaceLeavesNoNewFaceAndKeepsTheOldOnes) {
  folder.Write("pano_f.jpg", "old front");
  Configure(6, 2, 100);
  renderer.failAfter = 2;
  EXPECT_FALSE(Save());
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pano_f.jpg"});
  EXPECT_EQ(testsupport::ReadFileBytes(Path("pano_f.jpg")), "old front");
  ASSERT_EQ(heard.messages.size(), 1u);
  EXPECT_EQ(heard.messages[0], "Error during file save, check that QuickTime Player is not open.");
}

TEST_F(RenderSave, AnEmptyFolderMeansTheProjectFolder) {
  Configure(5, 2, 200);
  Database().GetRenderParams().outputFolder = CtbString();
  EXPECT_FALSE(Save()) << "no project, no folder: the save is refused";
  kernel.SetProjectName(CtbString(Path("project.qpr")));
  EXPECT_TRUE(Save());
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pano.jpg"});
}

TEST_F(RenderSave, AnEmptyFileNameStopsThePreparation) {
  Configure(5, 2, 200, "");
  renderer.PrepareCommandRender(false);
  EXPECT_FALSE(renderer.IsRendering());
  EXPECT_FALSE(renderer.IsBusy());
  EXPECT_TRUE(FolderNames(folder.Path()).empty());
}

// One output that cannot be moved in after others were: the render fails and every final name holds
// what it held before (the earlier file, or nothing), with no staged or kept file left over.
TEST_F(RenderSave, AMoveThatFailsHalfWayPutsBackTheOutputsAlreadyMoved) {
  struct Case {
    const char* name;
    std::vector<std::string> earlier;  // faces there before the render
    int failingMove;
  } cases[] = {{"all six there before", {"pano_f.jpg", "pano_r.jpg", "pano_b.jpg", "pano_l.jpg", "pano_u.jpg", "pano_d.jpg"}, 4},
               {"none there before", {}, 3},
               {"two there before", {"pano_b.jpg", "pano_f.jpg"}, 6}};
  for (const Case& c : cases) {
    for (const std::string& name : FolderNames(folder.Path())) std::remove(Path(name).c_str());
    for (const std::string& name : c.earlier) folder.Write(name, "earlier " + name);
    heard.messages.clear();
    renderer.moves = 0;
    renderer.failMoveAt = c.failingMove;
    Configure(6, 2, 100);
    EXPECT_FALSE(Save()) << c.name;
    EXPECT_EQ(renderer.moves, c.failingMove) << c.name;
    std::vector<std::string> expected = c.earlier;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderNames(folder.Path()), expected) << c.name;
    for (const std::string& name : c.earlier) EXPECT_EQ(testsupport::ReadFileBytes(Path(name)), "earlier " + name) << c.name;
    EXPECT_EQ(heard.messages, std::vector<std::string>{"Error during file save, check that QuickTime Player is not open."})
        << c.name;
  }
  // With every move allowed the same render replaces them all.
  renderer.failMoveAt = -1;
  EXPECT_TRUE(Save());
  EXPECT_EQ(FolderNames(folder.Path()).size(), 6u);
  EXPECT_EQ(Identify(Path("pano_b.jpg")), "100 100 JPEG");
}

// Cube faces given as six files: which names count as a set, and how a set is laid out for a cubic
// movie's preview.
class CubeFaceFiles : public RenderSave {
 protected:
  // An 8 x 8 face of one colour (blue = 30 x face) with a white pixel at its top-left corner.
  void WriteFace(const std::string& name, int face) {
    CtbImageT<CtbColor> image(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) image.Row(y)[x] = CtbColor(20, 10, uint8_t(30 * face));
    image.Row(0)[0] = CtbColor{255, 255, 255};
    CtbPNGSaver png;
    ASSERT_TRUE(png.Save(&image, Path(name)));
  }
  void WriteSet(const char* const names[6]) {
    for (int face = 2; face <= 7; ++face) WriteFace(names[face - 2], face);
  }
  static constexpr const char* kDigits[6] = {"pano1.png", "pano2.png", "pano3.png", "pano4.png", "pano5.png", "pano6.png"};
  static constexpr const char* kLetters[6] = {"pano_f.png", "pano_r.png", "pano_b.png",
                                              "pano_l.png", "pano_u.png", "pano_d.png"};
};

TEST_F(CubeFaceFiles, ASetIsNamedByItsLastCharacterAndNeedsAllSixFiles) {
  WriteSet(kDigits);
  WriteSet(kLetters);
  EXPECT_EQ(CmosKernel::DetectCubeFaceFiles(CtbString(Path("pano4.png"))), 1);
  EXPECT_EQ(CmosKernel::DetectCubeFaceFiles(CtbString(Path("pano_x.png"))), 2);
  EXPECT_EQ(CmosKernel::DetectCubeFaceFiles(CtbString(Path("pano.png"))), 0);
  EXPECT_EQ(CmosKernel::MakeCubeFaceFileName(CtbString(Path("pano_x.png")), 2, 6).ToStdString(), Path("pano_u.png"));
  EXPECT_EQ(CmosKernel::MakeCubeFaceFileName(CtbString(Path("pano1.png")), 1, 7).ToStdString(), Path("pano6.png"));
  std::remove(Path("pano5.png").c_str());
  EXPECT_EQ(CmosKernel::DetectCubeFaceFiles(CtbString(Path("pano1.png"))), 0);
}

TEST_F(CubeFaceFiles, AMoviePreviewSetIsFlippedAndTakesTheMoviesFaceOrder) {
  WriteSet(kDigits);
  CmosKernel::CubeFaceSlots plain, movie;
  int naming = -1;
  ASSERT_TRUE(renderer.LoadCubeFaceImages(CtbString(Path("pano1.png")), plain, &naming, false));
  EXPECT_EQ(naming, 1);
  ASSERT_TRUE(renderer.LoadCubeFaceImages(CtbString(Path("pano1.png")), movie, nullptr, true));
  auto blueOf = [](CtbImage& image, int x, int y) { return int(image.GetRows()[y][x * (image.GetPixelType() == kPixelRGBA ? 4 : 3)]); };
  for (int slot = 0; slot < 6; ++slot) {
    ASSERT_NE(plain[slot], nullptr);
    EXPECT_EQ(blueOf(*plain[slot], 0, 0), 255) << slot;  // as the file has it
    EXPECT_EQ(blueOf(*plain[slot], 3, 3), 30 * (slot + 2)) << slot;
  }
  // Front and back, right and left exchange places; every face is turned into 32-bit pixels, and
  // the side faces are flipped top to bottom.
  const int faceOfSlot[6] = {4, 5, 2, 3, 6, 7};
  for (int slot = 0; slot < 6; ++slot) {
    ASSERT_NE(movie[slot], nullptr);
    EXPECT_EQ(movie[slot]->GetPixelType(), kPixelRGBA) << slot;
    EXPECT_EQ(movie[slot]->GetWidth(), 8);
    EXPECT_EQ(blueOf(*movie[slot], 3, 3), 30 * faceOfSlot[slot]) << slot;
  }
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(blueOf(*movie[slot], 0, 7), 255) << slot;
    EXPECT_EQ(blueOf(*movie[slot], 0, 0), 30 * faceOfSlot[slot]) << slot;
  }
}

TEST_F(CubeFaceFiles, OnePanoramaFileIsCutIntoTheSixFaces) {
  CtbImageT<CtbColor> panorama(64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) panorama.Row(y)[x] = CtbColor{uint8_t(y < 8 ? 200 : 40), 60, 60};
  CtbPNGSaver png;
  ASSERT_TRUE(png.Save(&panorama, Path("sphere.png")));
  CmosKernel::CubeFaceSlots slots;
  int naming = -1;
  ASSERT_TRUE(renderer.LoadCubeFaceImages(CtbString(Path("sphere.png")), slots, &naming, false));
  EXPECT_EQ(naming, 0);
  for (const auto& slot : slots) ASSERT_NE(slot, nullptr);
  EXPECT_FALSE(renderer.LoadCubeFaceImages(CtbString(Path("absent.png")), slots, nullptr, false));
}

// A small grey TIFF scan as a scanner writes it: a software tag and a private directory (tag 34954)
// holding the scanner's entry 2000.
std::string ScanWithPrivateDirectory() {
  auto u16 = [](uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
  auto u32 = [&](uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  struct Entry {
    int tag, type;
    uint32_t count;
    std::string value;
  };
  const std::string software("scanner", 8), privateData("SCANDATA", 8);
  const uint32_t mainAt = 12, mainEntries = 11;
  const uint32_t softwareAt = mainAt + 2 + 12 * mainEntries + 4;
  const uint32_t privateAt = softwareAt + uint32_t(software.size());
  const uint32_t privateDataAt = privateAt + 2 + 12 + 4;
  const std::vector<Entry> main = {
      {256, 3, 1, u16(4)}, {257, 3, 1, u16(1)}, {258, 3, 1, u16(8)}, {259, 3, 1, u16(1)},
      {262, 3, 1, u16(1)}, {273, 4, 1, u32(8)}, {277, 3, 1, u16(1)}, {278, 3, 1, u16(1)},
      {279, 4, 1, u32(4)}, {305, 2, 8, u32(softwareAt)}, {34954, 13, 1, u32(privateAt)}};
  std::string file = "II" + u16(42) + u32(mainAt) + std::string("\x10\x20\x30\x40", 4);
  file += u16(mainEntries);
  for (const Entry& e : main) file += u16(uint32_t(e.tag)) + u16(uint32_t(e.type)) + u32(e.count) + e.value + std::string(4 - e.value.size(), '\0');
  file += u32(0) + software;
  file += u16(1) + u16(2000) + u16(7) + u32(uint32_t(privateData.size())) + u32(privateDataAt) + u32(0) + privateData;
  return file;
}

// A scanned document saved as TIFF takes the scanner's private entry and gains a preview.
TEST_F(RenderSave, ATiffOfAScannedDocumentTakesTheScansPrivateTags) {
  folder.Write("scan.tif", ScanWithPrivateDirectory());
  CtbTiffTagCopier scan;
  ASSERT_TRUE(scan.ReadFile(CtbString(Path("scan.tif"))));
  ASSERT_TRUE(scan.HasTag(305));
  ASSERT_TRUE(scan.HasTag(CtbTiffTagCopier::kPrivateDataTag));
  CtbShot* first = stitch->members.begin()->second;
  first->SetImageFile(CtbString(Path("scan.tif")), 0);
  first->SetImageSize(320, 240);
  stitch->focalState = CmosKernel::kModeFlat;
  Configure(5, 8, 200);
  EXPECT_TRUE(Save());
  EXPECT_TRUE(heard.messages.empty()) << heard.messages[0];
  EXPECT_EQ(Identify(Path("pano.tif")), "200 150 TIFF");
  CtbTiffTagCopier tags;
  ASSERT_TRUE(tags.ReadFile(CtbString(Path("pano.tif"))));
  EXPECT_TRUE(tags.HasTag(CtbTiffTagCopier::kPrivateDirectoryTag));
  const CtbTiffTagEntry* privateEntry = tags.FindTag(CtbTiffTagCopier::kPrivateDataTag);
  ASSERT_NE(privateEntry, nullptr);
  EXPECT_EQ(std::string(privateEntry->data.begin(), privateEntry->data.end()), "SCANDATA");
  EXPECT_TRUE(tags.HasTag(CtbTiffTagCopier::kPreviewTag));
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"pano.tif", "scan.tif"}));
  // libtiff reads the rewritten file's pixels as before.
  std::unique_ptr<CtbImage> image(CtbImageLoaderRegistry::Shared().Load(Path("pano.tif").c_str()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 200);
}

// A scanned document keeps its plain TIFF when the source's tags cannot be copied into it, and the
// user hears of it.
TEST_F(RenderSave, ATiffWhoseTagsCannotBeCopiedStaysPlain) {
  const std::string source = Path("scan.tif");
  {
    TIFF* tiff = TIFFOpen(source.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_SOFTWARE, "scanner");
    unsigned char row[4] = {1, 2, 3, 4};
    TIFFWriteScanline(tiff, row, 0, 0);
    TIFFClose(tiff);
  }
  CtbShot* first = stitch->members.begin()->second;
  first->SetImageFile(CtbString(source), 0);
  first->SetImageSize(320, 240);
  stitch->focalState = CmosKernel::kModeFlat;
  Configure(5, 8, 200);
  EXPECT_TRUE(Save());
  EXPECT_EQ(Identify(Path("pano.tif")), "200 150 TIFF");
  CtbTiffTagCopier tags;
  ASSERT_TRUE(tags.ReadFile(CtbString(Path("pano.tif"))));
  EXPECT_FALSE(tags.HasTag(CtbTiffTagCopier::kPrivateDirectoryTag));
  ASSERT_EQ(heard.messages.size(), 1u);
  EXPECT_NE(heard.messages[0].find("could not be copied"), std::string::npos);
  EXPECT_EQ(FolderNames(folder.Path()), (std::vector<std::string>{"pano.tif", "scan.tif"}));
}


// Movie services that record what reaches them and write a stand-in file where a movie would go.
class RecordingMovies : public CmosMovieServices_Itf {
 public:
  bool IsQuickTimeAvailable() const override { return true; }
  CtbString GetCodecDescription() override { return CtbString("Photo - JPEG"); }
  void LoadMovieGroup() override {}
  int ExportCylinderMovie(const CtbImage& panorama, const CtbImage*, const CtbImage* hotSpots, const CtbString& path,
                          double, double, double, double, CtbMapIterator<CtbContour*>* contours) override {
    cylinder = {panorama.GetWidth(), panorama.GetHeight()};
    hotSpotContours = contours != nullptr;
    if (hotSpots != nullptr) {
      hotSpotImage = {hotSpots->GetWidth(), hotSpots->GetHeight()};
      hotSpotPixels = NumberedPixels(*hotSpots);
    }
    cylinderType = panorama.GetPixelType();
    if (result == 0) std::ofstream(path.ToStdString()) << "movie";
    return result;
  }
  int BeginCubeMovie(const CtbString& path, int faceSize, int, bool) override {
    moviePath = path.ToStdString();
    beginSize = faceSize;
    return 0;
  }
  int AddCubeMovieFace(const CtbImage& face, const CtbImage*, const CtbImage* hotSpotFace) override {
    faces.push_back(face.GetWidth());
    facePixels.push_back(hotSpotFace != nullptr ? NumberedPixels(*hotSpotFace) : -1);
    faceTypes.push_back(face.GetPixelType());
    return 0;
  }
  int FinishCubeMovie(bool cancelled, CtbMapIterator<CtbContour*>*) override {
    finishes.push_back(cancelled);
    if (cancelled) return 0;
    if (result == 0) std::ofstream(moviePath) << "movie";
    return result;
  }
  int BeginShockwaveCube(const CtbString& path, int quality) override {
    moviePath = path.ToStdString();
    shockwaveQuality = quality;
    return 0;
  }
  int AddShockwaveFace(const CtbImage& face) override {
    faces.push_back(face.GetWidth());
    return 0;
  }
  int FinishShockwaveCube(bool cancelled) override {
    finishes.push_back(cancelled);
    if (!cancelled && result == 0) std::ofstream(moviePath) << "cube";
    return cancelled ? 0 : result;
  }

  // Pixels of an 8-bit hot-spot image that carry the first hot spot's number.
  static int NumberedPixels(const CtbImage& image) {
    int n = 0;
    const auto* bits = static_cast<const unsigned char*>(image.GetBits());
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) n += bits[int64_t(y) * image.GetRowBytes() + x] == 1;
    return n;
  }

  int result = 0;
  bool hotSpotContours = false;
  std::pair<int, int> hotSpotImage{0, 0};
  int hotSpotPixels = 0;
  std::vector<int> facePixels;
  std::string moviePath;
  int beginSize = 0;
  int shockwaveQuality = 0;
  std::vector<int> faces;
  std::vector<PixelTypeId> faceTypes;
  std::vector<bool> finishes;
  std::pair<int, int> cylinder{0, 0};
  PixelTypeId cylinderType = kPixelGray8;
};

class RenderMovies : public RenderSave {
 protected:
  RenderMovies() { renderer.SetMovieServices(&movies); }

  // A hot spot straight ahead, about 10 degrees wide.
  void AddHotSpot() {
    auto* spot = new CtbHotSpot();
    for (auto [x, y] : {std::pair{-0.09, -0.09}, {0.09, -0.09}, {0.09, 0.09}, {-0.09, 0.09}}) {
      const double n = std::sqrt(x * x + y * y + 1);
      spot->AppendNode(CtbVect3<double>(x / n, y / n, 1 / n));
    }
    spot->id = Database().AddContour(spot, false);
  }

  RecordingMovies movies;
};

TEST_F(RenderMovies, HotSpotsReachTheCylindricalMovieAsAnImageOfTheirNumbers) {
  AddHotSpot();
  Configure(1, 0, 480);
  ASSERT_TRUE(Save());
  EXPECT_TRUE(movies.hotSpotContours);
  EXPECT_EQ(movies.hotSpotImage, movies.cylinder) << "laid out like the movie's panorama";
  EXPECT_GT(movies.hotSpotPixels, 0);
}

TEST_F(RenderMovies, HotSpotsReachTheCubicMovieOnTheFaceThatShowsThem) {
  AddHotSpot();
  Configure(2, 0, 100);
  ASSERT_TRUE(Save());
  ASSERT_EQ(movies.facePixels.size(), 6u);
  int facesWithTheSpot = 0;
  for (int pixels : movies.facePixels) {
    EXPECT_GE(pixels, 0);
    facesWithTheSpot += pixels > 0;
  }
  EXPECT_EQ(facesWithTheSpot, 1);
}

TEST_F(RenderMovies, ACubicMovieGetsSixFacesAndIsWrittenUnderItsName) {
  Configure(2, 0, 100);
  ASSERT_TRUE(Save());
  EXPECT_EQ(movies.beginSize, 100);
  EXPECT_EQ(movies.faces, std::vector<int>(6, 100));
  EXPECT_EQ(movies.faceTypes, std::vector<PixelTypeId>(6, kPixelRGBA));
  EXPECT_EQ(movies.finishes, std::vector<bool>{false});
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pano.mov"});
}

// A movie that could not be written fails the render like any other file: the user is told,
// nothing new is left, and an earlier movie of that name stays.
TEST_F(RenderMovies, AFailedCubicMovieIsAFailedRender) {
  struct Case {
    int result;
    const char* message;
  } cases[] = {{-34, "Error during file save, check that QuickTime Player is not open."},
               {-108, "Insufficient memory. QuickTime export failed."},
               {-128, nullptr}};
  folder.Write("pano.mov", "earlier movie");
  for (const Case& c : cases) {
    heard.messages.clear();
    movies.result = c.result;
    Configure(2, 0, 100);
    EXPECT_FALSE(Save()) << c.result;
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pano.mov"}) << c.result;
    EXPECT_EQ(testsupport::ReadFileBytes(Path("pano.mov")), "earlier movie");
    EXPECT_EQ(heard.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST_F(RenderMovies, ACylindricalMovieGetsThePanoramaTurnedAQuarter) {
  Configure(1, 0, 480);
  ASSERT_TRUE(Save());
  // 480 wide with the cylinder's aspect is 56 high; the movie takes it turned, the pan downwards.
  EXPECT_EQ(movies.cylinder, std::make_pair(56, 480));
  EXPECT_EQ(movies.cylinderType, kPixelRGBA);
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pano.mov"});
}

TEST_F(RenderMovies, AThreeDimensionalCubeTakesItsQualityFromThePreferencesDefault) {
  Configure(3, 0, 100);
  ASSERT_TRUE(Save());
  EXPECT_EQ(movies.shockwaveQuality, 75);
  EXPECT_EQ(movies.faces, std::vector<int>(6, 100));
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"pano.w3d"});
}

// A render area kept with the stitch: its rectangle within the panorama, the format it asks for,
// and the camera it belongs to.
TEST_F(RenderMovies, ARenderAreaIsKeptClippedWithItsCameraAndChoosesTheFormat) {
  CtbCameraParameters camera;
  camera.focal = 500;
  camera.principalX = 320;
  camera.principalY = 240;
  const float area[4] = {-10, 5, 3000, 900};
  CtbQuiltorRenderParams& project = Database().GetRenderParams();
  project.imageFileType = 0;
  renderer.SetStitchRenderArea(area, 2, camera, 2000, 800);
  EXPECT_EQ(project.outputFormat, CmosKernel::kFormatCylindricalQtvr) << "movies can be written";
  EXPECT_EQ(project.imageFileType, 2);
  float kept[4] = {};
  ASSERT_TRUE(renderer.GetStitchRenderArea(2, camera, kept));
  EXPECT_EQ(std::vector<float>(kept, kept + 4), (std::vector<float>{0, 5, 2000, 800}));
  EXPECT_FALSE(renderer.GetStitchRenderArea(3, camera, kept)) << "another kind";
  CtbCameraParameters other = camera;
  other.focal = 600;
  EXPECT_FALSE(renderer.GetStitchRenderArea(2, other, kept)) << "another camera";

  project.outputFormat = CmosKernel::kFormatCylindrical;
  renderer.SetStitchRenderArea(area, 2, camera, 2000, 800);
  EXPECT_EQ(project.outputFormat, CmosKernel::kFormatCylindrical) << "a plain cylinder stays one";
  renderer.SetStitchRenderArea(area, 3, CtbCameraParameters(), 2000, 1000);
  EXPECT_EQ(project.outputFormat, CmosKernel::kFormatSpherical);
  EXPECT_TRUE(renderer.GetStitchRenderArea(3, other, kept)) << "an area without a camera fits every camera";
  renderer.SetStitchRenderArea(area, 1, camera, 2000, 1500);
  EXPECT_EQ(project.outputFormat, CmosKernel::kFormatPlanar);
  renderer.SetStitchRenderArea(area, 0, camera, 2000, 1500);
  EXPECT_FALSE(renderer.GetStitchRenderArea(1, camera, kept)) << "cleared";
}

// The expected work of the next render: one entry per image, at least 1000 each, growing with it.
TEST_F(RenderSave, TheWorkOfARenderIsCountedPerImage) {
  std::vector<int> work;
  Configure(7, 2, 400);
  renderer.PrepareCommandRender(true);
  ASSERT_TRUE(renderer.IsRendering());
  renderer.ApplyRenderArea(work);
  ASSERT_EQ(work.size(), 1u);
  EXPECT_GE(work[0], 1000);
  const int small = work[0];
  renderer.RenderAndSave(true, false);

  Configure(7, 2, 1600);
  renderer.PrepareCommandRender(true);
  renderer.ApplyRenderArea(work);
  ASSERT_EQ(work.size(), 1u);
  EXPECT_GT(work[0], small) << small;
  renderer.RenderAndSave(true, false);

  Configure(6, 2, 100);
  renderer.PrepareCommandRender(true);
  renderer.ApplyRenderArea(work);
  EXPECT_EQ(work.size(), 6u);
  for (int entry : work) EXPECT_GE(entry, 1000);
  renderer.RenderAndSave(true, false);
  EXPECT_EQ(heard.faces.size(), 6u) << "the cube renders all its faces after the count";
}

}  // namespace
}  // namespace mosaictest
