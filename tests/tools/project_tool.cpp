// project_tool IN.tbs [OUT.tbs]: opens a project file through the main kernel's load command and
// prints one summary line,
//   project shots <n> stitches <n> markers <n> meshes <n> modified <0|1>
// then, with OUT, saves the project there through the kernel's save command. A shot whose image is
// found nowhere is reported on standard error and kept without its image. Status 0 when the project
// was loaded (and saved); otherwise one line on standard error, saying why, and status 1. The
// summary line is an interface: other checks parse it.
#include <cstdio>
#include <string>

#include "core/CtbString.h"
#include "database/CtbDatabase.h"
#include "kernel/CtbKernel.h"
#include "scene/CsgMesh.h"

namespace {

class ToolKernel : public CtbKernel {
 public:
  ToolKernel() : CtbKernel(false) {}
  bool KeepsShotWithoutImage(const CtbShot&, const CtbString& imageFile, bool report) override {
    if (report) std::fprintf(stderr, "project_tool: missing image %s\n", imageFile.ToStdString().c_str());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: project_tool IN.tbs [OUT.tbs]\n");
    return 1;
  }
  ToolKernel kernel;
  if (!kernel.LoadProject(CtbString(argv[1]))) {
    std::fprintf(stderr, "project_tool: cannot load %s: %s\n", argv[1],
                 kernel.GetLoadFailureReason().ToStdString().c_str());
    return 1;
  }
  CtbDatabase& db = *kernel.GetDatabase();
  int meshes = 0;
  for (auto entities = db.GetEntityIterator(); !entities.IsDone(); entities.Next())
    meshes += dynamic_cast<const CsgMesh*>(entities.Current()) != nullptr;
  std::printf("project shots %d stitches %d markers %d meshes %d modified %d\n", db.GetShotIterator().Count(),
              db.GetStitchIterator().Count(), db.GetMarkerDatabase().GetSize(), meshes, db.IsModified() ? 1 : 0);
  if (argc == 3 && !kernel.SaveProjectAs(CtbString(argv[2]))) {
    std::fprintf(stderr, "project_tool: cannot save %s\n", argv[2]);
    return 1;
  }
  return 0;
}
