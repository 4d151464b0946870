#pragma once
// The two abstract bases of mesh drawing.
//
// A drawer collects the faces of a mesh (Build, face by face through AddFace), then sends what it
// collected to OpenGL (Flush). Its valid flag says whether what it collected still stands for the mesh;
// Reset drops that. A sub-drawer is the filter a drawer consults: which faces it draws, with hooks
// around one collecting pass.
class CtbTopoMesh;
class CtbFace;

class CglSubDrawer {
 public:
  virtual ~CglSubDrawer() = default;
  virtual bool AcceptFace(const CtbFace* face);
  virtual void BeginCollect(CtbTopoMesh* mesh);
  virtual void EndCollect(CtbTopoMesh* mesh);
};

class CglDrawer {
 public:
  virtual ~CglDrawer() = default;
  // Collects the faces the sub-drawer accepts (every face without one); true when something was
  // collected.
  virtual bool Build(CtbTopoMesh* mesh, CglSubDrawer* subDrawer) = 0;
  // Draws what was collected; false when there was nothing.
  virtual bool Flush() = 0;
  virtual void AddFace(CtbFace* face) = 0;
  virtual void Reset();
  virtual bool IsValid() const;
  virtual void SetValid();

 protected:
  bool valid_ = false;
};
