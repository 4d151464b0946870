#pragma once
// The OpenGL port of the window layer: binds one device context (a window's) to one rendering
// context. How contexts are made is a matter of named context classes: a class may give a pixel
// format or a description to choose one by, share one context among all its ports, keep its first
// context alive, and name a list space. Contexts of classes with the same list-space name share
// their display lists and textures, which needs them to have one pixel format.
//
// Both registries (classes and list spaces) are process-wide; at exit every registered class is
// destroyed whatever its count. Unregister classes whose contexts live on a display before the
// display closes.
#include <map>
#include <set>

#include "core/CtbSharedObject.h"
#include "core/CtbString.h"
#include "scene/CoglPort.h"
#include "ui/CtxPixelFormat.h"

namespace plat {
class GlDevice;
}
class CtbglContext;

class CtbglPort : public CoglPort {
 public:
  // What a context class is made from. The default has none of it: no description, no pixel
  // format, a context per port, nothing kept, no list space.
  struct ContextClassSpec {
    const CtxPixelFormatDescriptor* descriptor = nullptr;
    CtxPixelFormat pixelFormat;
    bool shareContext = false;
    bool keepFirst = false;
    const CtbString* listSpaceName = nullptr;
  };

  class ContextClass : public CtbSharedObject {
   public:
    explicit ContextClass(const ContextClassSpec& spec);
    // Lets go of the kept context.
    ~ContextClass() override;

    bool shareContext = false;
    bool hasListSpace = false;
    bool keepFirst = false;
    CtbString listSpaceName;
    CtxPixelFormatDescriptor descriptor;
    CtxPixelFormat pixelFormat;
    CtbglContext* keptContext = nullptr;
    // The contexts made for the class and still alive, by address.
    std::set<CtbglContext*> contexts;
  };

  // A list space's pixel format (cleared until a context is made in it) and its contexts.
  struct ListSpaceRecord {
    CtxPixelFormat pixelFormat;
    std::set<CtbglContext*> contexts;
  };

  CtbglPort() = default;
  // Detaches.
  ~CtbglPort() override;

  bool MakeCurrent() override;
  // The context is current on the attached device context.
  bool IsCurrent() const override;
  bool IsContextCurrent() const override;
  // A device context is attached and the context is valid.
  virtual bool IsValid() const;
  const CoglContext* GetContext() const override;
  CoglContext* GetContext() override;
  // 255 display lists from firstList with glyphs 0 to 254 of the face at the point size, made on
  // the current device context; false when the font cannot be made.
  virtual bool BuildFontLists(const CtbString& faceName, int pointSize, int firstList);
  bool CreateFontLists(const CtbString& faceName, int pointSize, int firstList) override {
    return BuildFontLists(faceName, pointSize, firstList);
  }
  // The port's own rule for a pixel format when the class names none; the bare port has none (0).
  virtual int ChoosePixelFormat(plat::GlDevice* dc);

  // Binds the device context to a context of the named class (a private default class for null or
  // an unknown name). False, leaving the port without context and device context, when a device
  // context or a context is there already, when no pixel format can be chosen or set, when the
  // class's list space has another pixel format, or when the context cannot be made.
  bool Attach(plat::GlDevice* dc, const CtbString* className);
  // Lets go of the context; a context destroyed by it leaves its class's and its list space's
  // sets, and an emptied list space leaves the registry. The device context stays attached.
  void Detach();
  // Finishes the drawing and swaps the buffers.
  bool Present();

  static bool RegisterContextClass(const CtbString& name, const ContextClassSpec& spec);
  static bool UnregisterContextClass(const CtbString& name);
  static bool AddListSpaceName(const CtbString& name);
  static bool RemoveListSpaceName(const CtbString& name);
  // The registered class or list space of a name; null when there is none.
  static ContextClass* FindContextClass(const CtbString& name);
  static ListSpaceRecord* FindListSpace(const CtbString& name);

  plat::GlDevice* GetDC() const { return m_dc; }
  CtbglContext* GetGlContext() const { return m_context; }
  const CtbString& GetAttachedClassName() const { return m_className; }
  const CtbString& GetListSpaceName() const { return m_listSpaceName; }

 protected:
  // Forgets the device context (the display that owns it deletes it).
  void ClearDC() { m_dc = nullptr; }

 private:
  CtbglContext* m_context = nullptr;
  plat::GlDevice* m_dc = nullptr;
  CtbString m_className;
  CtbString m_listSpaceName;
};
