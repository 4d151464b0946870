#include "ui/CtbglPort.h"

#include <GL/gl.h>

#include "platform/GdiFont.h"
#include "platform/PlatGl.h"
#include "ui/CtxglContext.h"

namespace {

// Glyphs 0 to 254 of the one-byte character set.
constexpr uint32_t kFontGlyphCount = 255;

struct Registries {
  std::map<CtbString, CtbglPort::ContextClass*> classes;
  std::map<CtbString, CtbglPort::ListSpaceRecord> listSpaces;
  ~Registries() {
    // Every class goes at exit, whatever its count.
    auto doomed = std::move(classes);
    classes.clear();
    for (auto& [name, contextClass] : doomed) delete contextClass;
  }
};

Registries& GetRegistries() {
  static Registries registries;
  return registries;
}

// Removes a destroyed context from its list space; an emptied list space leaves the registry.
void ForgetInListSpace(const CtbString& listSpaceName, CtbglContext* context) {
  CtbglPort::ListSpaceRecord* space = CtbglPort::FindListSpace(listSpaceName);
  if (!space) return;
  space->contexts.erase(context);
  if (space->contexts.empty()) CtbglPort::RemoveListSpaceName(listSpaceName);
}

CtxglContext* AsContext(CtbglContext* context) { return dynamic_cast<CtxglContext*>(context); }

}  // namespace

CtbglPort::ContextClass::ContextClass(const ContextClassSpec& spec)
    : shareContext(spec.shareContext),
      keepFirst(spec.keepFirst),
      listSpaceName(spec.listSpaceName ? *spec.listSpaceName : CtbString()),
      pixelFormat(spec.pixelFormat) {
  hasListSpace = !listSpaceName.IsEmpty();
  if (spec.descriptor) descriptor = *spec.descriptor;
}

CtbglPort::ContextClass::~ContextClass() {
  if (!keptContext) return;
  CtbglContext* kept = keptContext;
  keptContext = nullptr;
  if (kept->Release() == 0 && hasListSpace) ForgetInListSpace(listSpaceName, kept);
}

CtbglPort::~CtbglPort() { Detach(); }

bool CtbglPort::MakeCurrent() {
  CtxglContext* context = AsContext(m_context);
  return context && m_dc && context->MakeCurrent(m_dc);
}

bool CtbglPort::IsCurrent() const {
  return m_context && m_dc && m_context->IsCurrent() && plat::GlGetCurrentDevice() == m_dc;
}

bool CtbglPort::IsContextCurrent() const { return m_context && m_context->IsCurrent(); }

bool CtbglPort::IsValid() const { return m_dc && m_context && m_context->IsValid(); }

const CoglContext* CtbglPort::GetContext() const { return m_context; }

CoglContext* CtbglPort::GetContext() { return m_context; }

int CtbglPort::ChoosePixelFormat(plat::GlDevice*) { return 0; }

bool CtbglPort::BuildFontLists(const CtbString& faceName, int pointSize, int firstList) {
  if (!m_dc || firstList <= 0) return false;
  plat::GdiLogFont description;
  description.height = pointSize * 10;
  description.face = faceName.ToStdString();
  std::shared_ptr<const plat::GdiFont> font = plat::GdiFont::CreatePointFont(description);
  if (!font) return false;
  std::shared_ptr<const plat::GdiFont> previous = m_dc->SelectFont(font);
  plat::GlDevice* current = plat::GlGetCurrentDevice();
  const bool built = current && plat::GlUseFontBitmaps(*current, 0, kFontGlyphCount, static_cast<uint32_t>(firstList));
  m_dc->SelectFont(previous);
  return built;
}

bool CtbglPort::Attach(plat::GlDevice* dc, const CtbString* className) {
  if (m_dc || m_context || !dc) return false;
  m_className = className ? *className : CtbString();
  m_listSpaceName = CtbString();

  // A class for the duration of the operation: the registered one, else a private default one.
  ContextClass* contextClass = FindContextClass(m_className);
  if (!contextClass) contextClass = new ContextClass(ContextClassSpec());
  contextClass->AddRef();
  auto fail = [&] {
    contextClass->Release();
    m_context = nullptr;
    return false;
  };

  CtbglContext* context = nullptr;
  if (contextClass->shareContext && !contextClass->contexts.empty()) {
    context = *contextClass->contexts.begin();
    if (!dc->SetPixelFormat(contextClass->pixelFormat.GetIndex(), &contextClass->descriptor.Get())) return fail();
    context->AddRef();
    // The shared context lives in the class's list space: this port must find it there when it
    // lets go of the context last.
    if (contextClass->hasListSpace) m_listSpaceName = contextClass->listSpaceName;
  } else {
    CtxPixelFormat& format = contextClass->pixelFormat;
    if (!format.IsValid()) {
      if (contextClass->descriptor.IsGiven()) format.SetIndex(dc->ChoosePixelFormat(contextClass->descriptor.Get()));
      if (!format.IsValid()) format.SetIndex(ChoosePixelFormat(dc));
      if (!format.IsValid()) {
        format.Clear();
        return fail();
      }
    }
    plat::GlPixelFormat full;
    if (dc->DescribePixelFormat(format.GetIndex(), &full) == 0) return fail();
    contextClass->descriptor = CtxPixelFormatDescriptor(full);
    if (!dc->SetPixelFormat(format.GetIndex(), &full)) return fail();

    ListSpaceRecord* space = nullptr;
    CtbglContext* shareWith = nullptr;
    if (contextClass->hasListSpace) {
      AddListSpaceName(contextClass->listSpaceName);
      space = FindListSpace(contextClass->listSpaceName);
      if (space->pixelFormat.IsValid() && space->pixelFormat.Differs(format)) return fail();
      if (!space->contexts.empty()) shareWith = *space->contexts.begin();
    }
    auto* created = new CtxglContext();
    if (!created->Create(dc, shareWith)) {
      delete created;
      return fail();
    }
    created->AddRef();
    context = created;
    if (space) {
      space->pixelFormat = format;
      space->contexts.insert(context);
      m_listSpaceName = contextClass->listSpaceName;
    }
  }

  contextClass->contexts.insert(context);
  if (contextClass->keepFirst && contextClass->shareContext && !contextClass->keptContext) {
    contextClass->keptContext = context;
    context->AddRef();
  }
  m_context = context;
  contextClass->Release();
  m_dc = dc;
  return true;
}

void CtbglPort::Detach() {
  if (IsValid()) MakeCurrent();
  if (m_context) {
    CtbglContext* context = m_context;
    m_context = nullptr;
    if (context->Release() == 0) {
      if (ContextClass* contextClass = FindContextClass(m_className)) contextClass->contexts.erase(context);
      ForgetInListSpace(m_listSpaceName, context);
    }
  }
  m_context = nullptr;
}

bool CtbglPort::Present() {
  CtxglContext* context = AsContext(m_context);
  if (!context || !m_dc) return false;
  glFinish();
  return context->SwapBuffers(m_dc);
}

bool CtbglPort::RegisterContextClass(const CtbString& name, const ContextClassSpec& spec) {
  if (name.IsEmpty()) return false;
  Registries& registries = GetRegistries();
  ContextClass*& contextClass = registries.classes[name];
  if (!contextClass) contextClass = new ContextClass(spec);
  contextClass->AddRef();
  return true;
}

bool CtbglPort::UnregisterContextClass(const CtbString& name) {
  Registries& registries = GetRegistries();
  auto found = registries.classes.find(name);
  if (found == registries.classes.end()) return false;
  ContextClass* contextClass = found->second;
  if (!contextClass->keptContext) {
    // The name is removed only when this was the last reference.
    if (contextClass->GetRefCount() <= 1) registries.classes.erase(found);
    contextClass->Release();
  }
  return true;
}

bool CtbglPort::AddListSpaceName(const CtbString& name) {
  if (name.IsEmpty()) return false;
  GetRegistries().listSpaces.try_emplace(name);
  return true;
}

bool CtbglPort::RemoveListSpaceName(const CtbString& name) {
  return GetRegistries().listSpaces.erase(name) > 0;
}

CtbglPort::ContextClass* CtbglPort::FindContextClass(const CtbString& name) {
  Registries& registries = GetRegistries();
  auto found = registries.classes.find(name);
  return found != registries.classes.end() ? found->second : nullptr;
}

CtbglPort::ListSpaceRecord* CtbglPort::FindListSpace(const CtbString& name) {
  Registries& registries = GetRegistries();
  auto found = registries.listSpaces.find(name);
  return found != registries.listSpaces.end() ? &found->second : nullptr;
}
