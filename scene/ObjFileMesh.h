#pragma once
// A minimal reader of Wavefront OBJ text files that keeps only the vertex positions ("v" lines) and
// the first three corners of each face ("f" lines); texture coordinates, normals, groups, materials
// and comments are skipped a word at a time.
//
// The file is read as a stream of words separated by white space, whatever its lines. A file is
// outside input: a word of any length is read without overrunning anything, a number a line does not
// provide reads as 0, and a face naming a position outside the file's positions is dropped, so every
// triangle kept indexes the position list.
#include <array>
#include <vector>

#include "geometry/CtbVect3.h"

class CtbString;

struct ObjFileMesh {
  // The corner numbers of each face, 0-based (the file's number minus 1), each within positions.
  std::vector<std::array<int, 3>> triangles;
  std::vector<CtbVect3<double>> positions;
};

// Fills the mesh from the file at the native path; false (with "The file was not opened" on standard
// output) when the file cannot be opened. A malformed file is read as far as it makes sense.
bool ObjFileReadMesh(ObjFileMesh& mesh, const CtbString& path);
