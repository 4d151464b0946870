// Writes views as a camera turning on its tripod sees them, for stitching by hand with the windowless
// command at sizes too large for the tests:
//
//   tripod_views_tool OUTFOLDER COUNT WIDTH HEIGHT FIELD TEXTURE SOURCE [SOURCEFIELD]
//
// COUNT views of WIDTH x HEIGHT pixels, FIELD degrees across, with a grey scene texture of +-TEXTURE
// levels at the scale of a view pixel (0 for none). SOURCE is a JPEG photograph, taken as a view
// SOURCEFIELD degrees across (100 by default), that the views are cut from, neighbours overlapping
// by 30 %; or "world": the views look at a world of Debian's wallpapers laid round the viewer,
// overlapping by 30 %; or "around": they look all round it, turned 360 / COUNT degrees apart.
// Writes OUTFOLDER/view-1.jpg ... at quality 92 and prints their paths. Status 1 when a view cannot
// be made or written, 2 for bad arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/support/PhotoRow.h"

int main(int argc, char** argv) {
  if (argc < 8 || argc > 9) {
    std::fprintf(stderr, "usage: tripod_views_tool OUTFOLDER COUNT WIDTH HEIGHT FIELD TEXTURE SOURCE [SOURCEFIELD]\n");
    return 2;
  }
  const int count = std::atoi(argv[2]), width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  const double field = std::atof(argv[5]), texture = std::atof(argv[6]);
  if (count < 2 || width < 16 || height < 16 || !(field > 0 && field < 170)) {
    std::fprintf(stderr, "tripod_views_tool: bad arguments\n");
    return 2;
  }
  std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views;
  const std::string source = argv[7];
  if (source != "world" && source != "around") {
    testsupport::TripodViewSettings settings;
    settings.count = count;
    settings.width = width;
    settings.height = height;
    settings.fieldDegrees = field;
    settings.textureLevels = texture;
    if (argc == 9) settings.sourceFieldDegrees = std::atof(argv[8]);
    views = testsupport::CutTripodViews(argv[7], settings);
  } else {
    testsupport::PhotoWorld world;
    if (!world.Load(testsupport::TexturedWallpapers(), 60)) {
      std::fprintf(stderr, "tripod_views_tool: cannot read the wallpapers\n");
      return 1;
    }
    const double step = source == "around" ? 360.0 / count : field * 0.7;
    const double focal = width / 2.0 / std::tan(field / 2 * 3.14159265358979323846 / 180);
    world.AddFineTexture(int(std::lround(2 * 3.14159265358979323846 * focal)), texture);
    testsupport::PhotoRowSettings settings;
    settings.count = count;
    settings.width = width;
    settings.height = height;
    settings.fieldDegrees = field;
    settings.stepDegrees = step;
    settings.jitterDegrees = 0;
    settings.gainLow = settings.gainHigh = 1;
    settings.noise = 0;
    settings.jpegQuality = 0;
    testsupport::PhotoRow row = testsupport::MakePhotoRow(world, settings);
    views = std::move(row.photos);
  }
  if (int(views.size()) != count) {
    std::fprintf(stderr, "tripod_views_tool: the views cannot be made\n");
    return 1;
  }
  for (int k = 0; k < count; ++k) {
    const std::string path = std::string(argv[1]) + "/view-" + std::to_string(k + 1) + ".jpg";
    if (!views[size_t(k)] || !CtbJPGSaver(92).Save(views[size_t(k)].get(), path)) {
      std::fprintf(stderr, "tripod_views_tool: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
