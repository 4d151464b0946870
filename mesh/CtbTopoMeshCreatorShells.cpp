// Whole shells built from other geometry: a face extruded into a closed prism, the mirror image of a
// mesh, a profile revolved about an axis, and copies of several meshes.
#include <cmath>
#include <vector>

#include "geometry/CtbQuaternion.h"
#include "mesh/CtbEdge.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbHalfEdge.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbUV.h"
#include "mesh/CtbVertex.h"
#include "mesh/MeshElementList.h"

namespace {

// A ring in the chain layout over the vertices: edge k made as (vk, v(k-1)), the first closing the ring.
CtbCollection<CtbEdge*> RingOver(CtbTopoMesh* mesh, const std::vector<CtbVertex*>& v) {
  CtbCollection<CtbEdge*> ring;
  const int m = static_cast<int>(v.size());
  for (int k = 0; k < m; ++k) {
    // Edges k and k + 1 meet at v[k], so a face built in ring order uses each edge k towards v[k].
    // Adding m before the remainder keeps the index of k = 0 from going negative.
    CtbEdge* e = new CtbEdge(v[k], v[(k + m - 1) % m]);
    mesh->AddEdge(e);
    ring.Append(e);
  }
  return ring;
}

}  // namespace

// Copies every corner twice, so the prism shares no vertex with the face it came from, then joins
// the two rings with side faces and caps both ends.
bool CtbTopoMeshCreator::ExtrudeFace(CtbFace* face, const CtbVect3<double>& vector) {
  if (mesh_ == nullptr || face == nullptr || face->firstHalfEdge == nullptr) return false;
  const double length = std::sqrt(vector.Dot(vector));
  CtbVect3<double> n;
  face->ComputeNormal(n);
  // The cosine between the face normal and the vector; only its sign is used later.
  const double x = n.Dot(vector / length) / std::sqrt(n.Dot(n));
  // Refuses 0, where the vector lies in the face's plane and the prism would be flat, and also
  // NaN, for which both comparisons are false.
  if (!(x > 0 || x < 0)) return false;

  CtbCollection<CtbVertex*> corners;
  face->CollectVertices(corners);
  std::vector<CtbVertex*> c, k;
  for (CtbVertex* v : corners) {
    CtbVertex* same = MakeVertex(v->x, v->y, v->z);
    CtbVertex* moved = MakeVertex(v->x + vector.x, v->y + vector.y, v->z + vector.z);
    // Ring k is always the one further along the normal. With normal (0, 0, 1) and vector (0, 0,
    // -2), x is -1, so k takes the corners in place and c the moved ones.
    c.push_back(x > 0 ? same : moved);
    k.push_back(x > 0 ? moved : same);
  }
  face->UpdateCornerUVs();
  std::vector<CtbUV*> uvs;
  for (const CtbVect3<double>& value : face->CornerUVs()) {
    uvs.push_back(new CtbUV(value));
    mesh_->AddUV(uvs.back());
  }

  CtbCollection<CtbEdge*> ringC = RingOver(mesh_, c);
  CtbCollection<CtbEdge*> ringK = RingOver(mesh_, k);
  for (std::size_t i = 0; i < uvs.size() && i < k.size(); ++i) {
    // The cap made below from ringK runs along this same half-edge, so the record must sit on the
    // side pointing to k[i].
    ringK.GetAt(static_cast<int>(i))->GetHalfEdgeTo(k[i])->SetUVRecord(0, uvs[i]);
  }
  BridgeEdgeRings(ringC, ringK);

  if (CtbFace* cap = MakeFaceFromEdges(ringK)) {
    for (int id : face->GetMaterialIds()) cap->AddMaterial(id);
    cap->UpdateCornerUVs();
  }
  // Taken backwards, edges i and i - 1 meet at c[i - 1], so this cap uses the opposite half-edges
  // and faces away from the first.
  CtbCollection<CtbEdge*> reversed;
  for (int i = ringC.Count() - 1; i >= 0; --i) reversed.Append(ringC.GetAt(i));
  MakeFaceFromEdges(reversed);
  return true;
}

bool CtbTopoMeshCreator::MirrorMesh(CtbTopoMesh* source, const CtbVect3<double>& point,
                                    const CtbVect3<double>& normal) {
  // A zero normal names no plane.
  if (mesh_ == nullptr || source == nullptr || normal.Dot(normal) == 0) return false;
  // The lists are copied before anything is added, so a mesh mirrored into itself does not run on
  // into its own images.
  const CtbCollection<CtbVertex*> vertices(source->Vertices());
  const CtbCollection<CtbEdge*> edges(source->Edges());
  const CtbCollection<CtbFace*> faces(source->Faces());

  // Images of the source's records, in tables by record number.
  RecordTable<CtbVertex, CtbVertex*> image(static_cast<std::size_t>(vertices.Count()));
  for (CtbVertex* v : vertices) {
    if (v == nullptr) continue;
    // Dividing by the squared length lets the normal have any length. For a plane through z = 1
    // with normal (0, 0, 2), a vertex at z = 4 gives t = -6 / 4 = -1.5 and lands at 4 + 2 * 2 *
    // -1.5 = -2.
    const double t = (point - v->Position()).Dot(normal) / normal.Dot(normal);
    const CtbVect3<double> p = v->Position() + normal * (2 * t);
    image.Put(v, MakeVertex(p.x, p.y, p.z));
  }
  source->RebuildUVList();
  const CtbCollection<CtbUV*> uvs(source->UVs());
  RecordTable<CtbUV, CtbUV*> uvImage(static_cast<std::size_t>(uvs.Count()));
  for (CtbUV* uv : uvs) {
    // One copy per record, so corners that shared a record still share one in the image.
    if (uv == nullptr || uvImage.Contains(uv)) continue;
    CtbUV* copy = new CtbUV(uv->Value());
    uvImage.Put(uv, copy);
    mesh_->AddUV(copy);
  }
  RecordTable<CtbEdge, CtbEdge*> edgeImage(static_cast<std::size_t>(edges.Count()));
  for (CtbEdge* e : edges) {
    if (e == nullptr || e->halfEdge == nullptr) continue;
    CtbVertex *a, *b;
    e->GetVertices(a, b);
    CtbVertex* imageOfA = image.Get(a);
    CtbVertex* imageOfB = image.Get(b);
    // An edge without images of both ends is skipped, and any face using it is then left out as
    // incomplete.
    if (imageOfA == nullptr || imageOfB == nullptr) continue;
    CtbEdge* copy = new CtbEdge(imageOfA, imageOfB);
    copy->sharp = e->sharp;
    mesh_->AddEdge(copy);
    edgeImage.Put(e, copy);
  }
  for (CtbFace* f : faces) {
    if (f == nullptr || f->firstHalfEdge == nullptr) continue;
    CtbCollection<CtbEdge*> loop;
    f->CollectEdges(loop);
    // A reflection swaps clockwise and anticlockwise, so the loop is reversed to keep the mirrored
    // face's outer side outward.
    CtbCollection<CtbEdge*> reversed;
    bool complete = true;
    for (int i = loop.Count() - 1; i >= 0; --i) {
      CtbEdge* found = edgeImage.Get(loop.GetAt(i));
      if (found == nullptr) {
        complete = false;
        break;
      }
      reversed.Append(found);
    }
    if (!complete) continue;
    CtbFace* mirrored = MakeFaceFromEdges(reversed);
    // A face whose loop was refused (a second face round the same edges) is left out.
    if (mirrored == nullptr) continue;
    CtbHalfEdge* h = f->firstHalfEdge;
    do {
      CtbUV* uv = uvImage.Get(h->GetUVRecord());
      // The reversed loop runs along other half-edges, so corners are matched by vertex, not by
      // position in the loop.
      CtbHalfEdge* corner = FindCornerHalfEdge(mirrored, image.Get(h->vertex));
      if (uv != nullptr && corner != nullptr) corner->SetUVRecord(0, uv);
      h = h->next;
    } while (h != nullptr && h != f->firstHalfEdge);
    mirrored->UpdateCornerUVs();
    for (int id : f->GetMaterialIds()) mirrored->AddMaterial(id);
  }
  return true;
}

bool CtbTopoMeshCreator::Revolve(CtbCollection<CtbVect3<double>>& profile, const CtbVect3<double>& axis,
                                 const CtbVect3<double>& centre, int copies, double sweep) {
  // Fewer than two copies would join a copy to itself.
  if (mesh_ == nullptr || profile.Count() < 2 || copies < 2 || axis.Dot(axis) == 0) return false;
  // A sweep of 0 stands for a full circle, in radians.
  const double turn = sweep == 0 ? 6.283185307179586 : sweep;
  const int m = profile.Count();
  std::vector<std::vector<CtbVertex*>> points;
  std::vector<std::vector<CtbEdge*>> chains;
  for (int i = 0; i < copies; ++i) {
    // The step is turn / copies, so a full circle in 4 copies gives quarter turns and no copy
    // falls on the first.
    const CtbMatrix33 r = QuaternionToMatrix(QuaternionFromAxisAngle(axis, -i * turn / copies));
    std::vector<CtbVertex*> copy;
    std::vector<CtbEdge*> chain;
    for (const CtbVect3<double>& p : profile) {
      const CtbVect3<double> q = centre + r.MultVect(p - centre);
      copy.push_back(MakeVertex(q.x, q.y, q.z));
      if (copy.size() > 1) {
        // Chain edge j joins profile points j + 1 and j, so a chain has m - 1 edges.
        chain.push_back(new CtbEdge(copy.back(), copy[copy.size() - 2]));
        mesh_->AddEdge(chain.back());
      }
    }
    points.push_back(copy);
    chains.push_back(chain);
  }
  profile.SetCursor(m);

  CtbTopoMeshEditor editor(mesh_);
  for (int i = 1; i <= copies; ++i) {
    // The remainder takes the last band back to copy 0, closing the shell.
    const int before = i - 1, after = i % copies;
    CtbEdge* lastJoin = new CtbEdge(points[before].back(), points[after].back());
    CtbEdge* firstJoin = new CtbEdge(points[before].front(), points[after].front());
    mesh_->AddEdge(lastJoin);
    mesh_->AddEdge(firstJoin);
    // The loop goes up one chain, across, down the next and back, 2m edges in all. Each chain is
    // walked forwards by one band and backwards by its neighbour, so the two take opposite sides
    // of its edges.
    CtbCollection<CtbEdge*> band;
    for (CtbEdge* e : chains[before]) band.Append(e);
    band.Append(lastJoin);
    for (auto e = chains[after].rbegin(); e != chains[after].rend(); ++e) band.Append(*e);
    band.Append(firstJoin);
    MakeFaceFromEdges(band);
    // Cuts across the inner rows divide the band into four-sided faces; with m = 3, the cut at row
    // 1 splits six sides into two quads.
    for (int k = 0; k + 1 < m; ++k) editor.ConnectVertices(points[before][k + 1], points[after][k + 1]);
  }
  return true;
}

bool CtbTopoMeshCreator::AppendMeshes(CtbCollection<CtbTopoMesh*>& meshes) {
  if (mesh_ == nullptr) return false;
  CtbTopoMeshEditor editor(mesh_);
  // Walks with the list's own cursor, so the caller's position in it is lost.
  for (meshes.Rewind(); meshes.IsValid(); meshes.Next()) {
    CtbTopoMesh* source = *meshes.Current();
    if (source != nullptr) editor.AppendMesh(source);
  }
  return true;
}
