/*
 * Carries out the mesh's ownership of its elements: freeing them, looking them up, rebuilding the
 * texture-coordinate list from the corners and deep-copying another mesh. Freeing and emptying are
 * separate steps, and the first must run while the lists still hold the pointers. The rebuild and
 * the copy are linked: copying first rebuilds the source's list, so that each corner's current
 * record can be matched to its duplicate. The rebuild relies on the visit stamp to tell records
 * already listed from the rest.
 */
#include "mesh/CtbTopoMesh.h"

#include <set>

#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshQueries.h"

namespace {

// The range test is the cursor itself: it is set to the index and then asked whether it is valid.
// A caller in the middle of a Rewind/Next walk over the same collection therefore loses its place.
template <class T>
T* ElementAt(CtbCollection<T*>& collection, int index) {
  if (index == -1) return nullptr;
  collection.SetCursor(index);
  return collection.IsValid() ? *collection.Current() : nullptr;
}

}  // namespace

CtbTopoMesh::~CtbTopoMesh() { DeleteElements(); }

void CtbTopoMesh::DeleteElements() {
  for (CtbFace* face : Faces()) {
    if (face == nullptr) continue;
    face->FreeStorage();
    delete face;
  }
  for (CtbEdge* edge : Edges()) {
    if (edge == nullptr) continue;
    edge->DeleteHalfEdges();
    delete edge;
  }
  for (CtbVertex* vertex : Vertices()) {
    if (vertex == nullptr) continue;
    vertex->FreeStorage();
    delete vertex;
  }
  for (uvs_.Rewind(); uvs_.IsValid(); uvs_.Next()) delete *uvs_.Current();
}

void CtbTopoMesh::ClearLists() {
  vertexList_.Clear();
  edgeList_.Clear();
  faceList_.Clear();
  uvs_.Clear();
}

CtbVertex* CtbTopoMesh::GetVertex(int index) { return ElementAt(Vertices(), index); }

CtbEdge* CtbTopoMesh::GetEdge(int index) { return ElementAt(Edges(), index); }

CtbFace* CtbTopoMesh::GetFace(int index) { return ElementAt(Faces(), index); }

int CtbTopoMesh::IndexOfVertex(CtbVertex* v) { return vertexList_.IndexOf(v); }

int CtbTopoMesh::IndexOfEdge(CtbEdge* e) { return edgeList_.IndexOf(e); }

int CtbTopoMesh::IndexOfFace(CtbFace* f) { return faceList_.IndexOf(f); }

bool CtbTopoMesh::RemoveVertexFromList(CtbVertex* v) { return vertexList_.Remove(v); }

bool CtbTopoMesh::RemoveEdgeFromList(CtbEdge* e) { return edgeList_.Remove(e); }

bool CtbTopoMesh::RemoveFaceFromList(CtbFace* f) { return faceList_.Remove(f); }

// The leading :: selects the free function; without it the name would find this member and recurse
// without end.
CtbEdge* CtbTopoMesh::FindEdge(CtbVertex* a, CtbVertex* b) { return ::FindEdge(a, b); }

bool CtbTopoMesh::RebuildUVList() {
  // Advancing first makes every older stamp differ. With the stamp going from 7 to 8, a record
  // shared by two corners is listed and set to 8 at the first, then skipped at the second.
  ++visitStamp;
  // The old list must be copied before the clear, as it is the only way left to reach records that
  // no corner holds.
  const CtbCollection<CtbUV*> before(uvs_);
  uvs_.Clear();
  for (CtbVertex* vertex : Vertices()) {
    for (CtbHalfEdge* h : vertex->halfEdges) {
      CtbUV* uv = h->GetUVRecord();
      if (uv == nullptr || uv->GetStamp() == visitStamp) continue;
      uv->SetStamp(visitStamp);
      uvs_.Append(uv);
    }
  }
  ReleaseDroppedUVs(before);
  return true;
}

// The mesh owns the records of its collection: those the rebuild left out are freed, unless a
// half-edge still holds them under another key.
void CtbTopoMesh::ReleaseDroppedUVs(const CtbCollection<CtbUV*>& before) {
  std::set<const CtbUV*> dropped;
  for (CtbUV* uv : before) {
    if (uv != nullptr && uv->GetStamp() != visitStamp) dropped.insert(uv);
  }
  if (dropped.empty()) return;
  for (CtbVertex* vertex : Vertices()) {
    for (CtbHalfEdge* h : vertex->halfEdges) {
      h->ForEachUVRecord([&](int, CtbUV* uv) {
        // erase answers 1 only the first time, so a record held by several half-edges or keys
        // returns to the list once. Whatever is still in the set after the walk has no holder and
        // can be freed.
        if (dropped.erase(uv) > 0) uvs_.Append(uv);
      });
    }
  }
  for (const CtbUV* uv : dropped) delete uv;
}

void CtbTopoMesh::CopyFrom(CtbTopoMesh& source) {
  // Copying a mesh onto itself would free the elements before they are read.
  if (&source == this) return;
  DeleteElements();
  ClearLists();
  vertexList_.Reserve(source.GetVertexCount() + 1);
  edgeList_.Reserve(source.GetEdgeCount() + 1);
  faceList_.Reserve(source.GetFaceCount() + 1);
  uvs_.Reserve(source.uvs_.Count() + 1);

  // Copies by original: tables by record number, so a large mesh's copy looks up neither a tree nor a
  // hash table per element.
  RecordTable<CtbVertex, CtbVertex*> vertexCopies(static_cast<std::size_t>(source.GetVertexCount()));
  for (CtbVertex* original : source.Vertices()) {
    if (original == nullptr) continue;
    CtbVertex* copy = new CtbVertex(original->x, original->y, original->z);
    copy->flagA = original->flagA;
    if (original->HasCachedNormal()) {
      CtbVect3<double> normal;
      original->GetNormal(normal);
      copy->SetCachedNormal(normal);
    }
    vertexList_.Append(copy);
    vertexCopies.Put(original, copy);
  }

  // Half-edges may hold records that were never added to the collection; the rebuild lists them,
  // so they get a copy too.
  source.RebuildUVList();
  RecordTable<CtbUV, CtbUV*> uvCopies(static_cast<std::size_t>(source.uvs_.Count()));
  for (CtbUV* original : source.uvs_) {
    if (original == nullptr) continue;
    CtbUV* copy = new CtbUV(original->Value());
    uvs_.Append(copy);
    uvCopies.Put(original, copy);
  }
  const auto copyCornerUV = [&uvCopies](const CtbHalfEdge* from, CtbHalfEdge* to) {
    const CtbUV* uv = from->GetUVRecord();
    CtbUV* copy = uv != nullptr ? uvCopies.Get(uv, nullptr) : nullptr;
    // The record under the source's current key is stored under key 0 in the copy.
    if (copy != nullptr) to->SetUVRecord(0, copy);
  };

  RecordTable<CtbEdge, CtbEdge*> edgeCopies(static_cast<std::size_t>(source.GetEdgeCount()));
  for (CtbEdge* original : source.Edges()) {
    if (original == nullptr || original->halfEdge == nullptr) continue;
    CtbVertex *a, *b;
    original->GetVertices(a, b);
    CtbVertex* copyOfA = vertexCopies.Get(a, nullptr);
    CtbVertex* copyOfB = vertexCopies.Get(b, nullptr);
    // An edge needs copies of both ends; one with an end outside the source's vertex list is left
    // out.
    if (copyOfA == nullptr || copyOfB == nullptr) continue;
    CtbEdge* copy = new CtbEdge(copyOfA, copyOfB);
    copy->sharp = original->sharp;
    copy->flagA = original->flagA;
    copyCornerUV(original->halfEdge, copy->halfEdge);
    copyCornerUV(original->halfEdge->twin, copy->halfEdge->twin);
    edgeList_.Append(copy);
    edgeCopies.Put(original, copy);
  }

  for (CtbFace* original : source.Faces()) {
    if (original == nullptr) continue;
    CtbCollection<CtbEdge*> originalLoop;
    original->CollectEdges(originalLoop);
    CtbCollection<CtbEdge*> loop;
    bool complete = true;
    for (CtbEdge* edge : originalLoop) {
      CtbEdge* found = edgeCopies.Get(edge, nullptr);
      if (found == nullptr) {
        complete = false;
        break;
      }
      loop.Append(found);
    }
    // A face that uses an edge left out of the copy has no loop there: it is left out too.
    if (!complete) continue;
    CtbFace* copy = new CtbFace(loop);
    copy->flagA = original->flagA;
    copy->UpdateCornerUVs();
    for (int id : original->GetMaterialIds()) copy->AddMaterial(id);
    faceList_.Append(copy);
  }

  Faces().Rewind();
  entryHalfEdge = GetFaceCount() > 0 ? Faces().GetAt(0)->firstHalfEdge : nullptr;
  // The rebuild above already advanced the source's stamp, say from 4 to 5. The new records carry
  // -1, so none of them looks visited at 5.
  visitStamp = source.visitStamp;
}

void CtbTopoMesh::ResetMarks() {
  for (CtbFace* face : Faces()) face->mark = 0;
  for (CtbEdge* edge : Edges()) edge->mark = 0;
  for (CtbVertex* vertex : Vertices()) vertex->mark = 0;
  for (uvs_.Rewind(); uvs_.IsValid(); uvs_.Next()) (*uvs_.Current())->SetStamp(0);
  // Marks and stamp now agree at 0, so everything counts as visited until the next pass advances
  // the stamp to 1.
  visitStamp = 0;
}

// Matches are added to whatever the output already holds, and a face whose list holds the id twice
// is appended twice.
void CtbTopoMesh::CollectFacesWithMaterial(int id, CtbCollection<CtbFace*>& out) {
  for (CtbFace* face : Faces()) {
    for (int held : face->GetMaterialIds()) {
      if (held == id) out.Append(face);
    }
  }
}
