// The tie points two shots share, written as point tracks for a tracking tool: one text file per
// shot, each track named after the marker's number, at the shot's own position of the point.
#include <climits>
#include <string>

#include "database/CtbDatabase.h"
#include "database/CtbMarkerDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/io/CtbImageSaver.h"
#include "mosaic/CmosKernel.h"

namespace {
void WriteTrack(std::string& text, int number, const CtbMarker& marker) {
  text += "pointTrack\t\"Helper " + std::to_string(number) + "\"\trgb( 0 0 0 )\n{\n";
  text += "\t0\t" + std::to_string(static_cast<long long>(marker.x)) + "\t" +
          std::to_string(static_cast<long long>(marker.y)) + "\n}\n";
}
}  // namespace

bool CmosKernel::ExportTiePoints(int p, int q, const CtbString& fileOfP, const CtbString& fileOfQ) {
  ReplacingFile outP(fileOfP.ToStdString());
  ReplacingFile outQ(fileOfQ.ToStdString());
  if (!outP.IsOpen() || !outQ.IsOpen()) return false;
  CtbMarkerDatabase& markers = GetDatabase()->GetMarkerDatabase();
  std::string textP, textQ;
  const int keys[4] = {CtbMarkerDatabase::kSetFull, 0, p, INT_MIN};
  for (auto slice = markers.GetSlice3(keys); slice.IsValid(); slice.Next()) {
    const int number = slice.GetKey(CtbMarkerDatabase::kDimensionNumber);
    const int other[4] = {CtbMarkerDatabase::kSetFull, 0, q, number};
    if (!markers.Contains(other)) continue;
    WriteTrack(textP, number, *slice.GetCurrent());
    WriteTrack(textQ, number, *markers.GetOrInsert(other));
  }
  const bool wroteP = WriteAll(outP.Stream(), textP.data(), textP.size());
  const bool wroteQ = WriteAll(outQ.Stream(), textQ.data(), textQ.size());
  return outP.Commit(wroteP) && outQ.Commit(wroteQ);
}
