/*
 * Implements a page's COM object: its reference count deletes it at zero, construction and
 * destruction bracket the module lock, and SetObjects keeps referenced copies of the frame's
 * objects until the next SetObjects or destruction. Activate is refused, and the rest of the page
 * interface answers as a page without controls.
 */
#include "platform/control/COlePropertyPage.h"

#include "platform/control/COleObjectFactory.h"
#include "platform/com/OleAuto.h"

COlePropertyPage::COlePropertyPage(const char* caption, int width, int height)
    : m_caption(caption), m_size{width * kDialogBaseX / 4, height * kDialogBaseY / 8} {
  AfxOleLockApp();
}

COlePropertyPage::~COlePropertyPage() {
  ReleaseObjects();
  AfxOleUnlockApp();
}

HRESULT COlePropertyPage::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  if (riid != IID_IUnknown && riid != IID_IPropertyPage) return E_NOINTERFACE;
  *ppvObject = static_cast<IPropertyPage*>(this);
  AddRef();
  return S_OK;
}

ULONG COlePropertyPage::AddRef() { return ++m_refs; }

ULONG COlePropertyPage::Release() {
  const ULONG left = --m_refs;
  // Returns the decrement's result rather than reading m_refs, because at zero the object is gone
  // after delete.
  if (left == 0) delete this;
  return left;
}

HRESULT COlePropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
  m_site = pPageSite;
  return S_OK;
}

HRESULT COlePropertyPage::Activate(HWND, LPCRECT, BOOL) { return E_NOTIMPL; }
HRESULT COlePropertyPage::Deactivate() { return S_OK; }

HRESULT COlePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
  if (pPageInfo == nullptr) return E_POINTER;
  // The title is task memory handed to the caller in PROPPAGEINFO, who frees it; help file and
  // help context stay empty.
  LPOLESTR title = platform::AnsiToCoTaskMemString(m_caption);
  if (title == nullptr) return E_OUTOFMEMORY;
  *pPageInfo = {sizeof(PROPPAGEINFO), title, m_size, nullptr, nullptr, 0};
  return S_OK;
}

HRESULT COlePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
  // Checked before ReleaseObjects, so a rejected call keeps the current objects; null entries are
  // skipped, so fewer than cObjects may be held.
  if (cObjects > 0 && ppUnk == nullptr) return E_POINTER;
  ReleaseObjects();
  for (ULONG i = 0; i < cObjects; ++i) {
    if (ppUnk[i] == nullptr) continue;
    ppUnk[i]->AddRef();
    m_objects.push_back(ppUnk[i]);
  }
  return S_OK;
}

HRESULT COlePropertyPage::Show(UINT) { return S_OK; }
HRESULT COlePropertyPage::Move(LPCRECT) { return S_OK; }
HRESULT COlePropertyPage::IsPageDirty() { return S_FALSE; }
HRESULT COlePropertyPage::Apply() { return S_OK; }
HRESULT COlePropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }
HRESULT COlePropertyPage::TranslateAccelerator(LPMSG) { return S_FALSE; }

void COlePropertyPage::ReleaseObjects() {
  for (IUnknown* object : m_objects) object->Release();
  m_objects.clear();
}
