#pragma once
// An intrusive reference count for objects shared between windows and drawing contexts (bitmap
// and region data, OpenGL contexts). A new object starts at 0; the last Release destroys it.
#include <cstdint>

class CtbSharedObject {
public:
  CtbSharedObject() = default;
  // A copy is a new object: it starts unshared.
  CtbSharedObject(const CtbSharedObject&) : m_refCount(0) {}
  // Assignment copies the contents, never the sharing.
  CtbSharedObject& operator=(const CtbSharedObject&) { return *this; }
  // Only subclasses are instantiated.
  virtual ~CtbSharedObject() = 0;
  // Deletes the object; subclasses that are not heap-allocated alone override it.
  virtual void Destroy();

  void AddRef() { ++m_refCount; }
  // The count after the release; at 0 or below the object is destroyed and 0 returned.
  int Release();
  int GetRefCount() const { return m_refCount; }

private:
  int32_t m_refCount = 0;
};
