#include "tcpclient/tillplug/CTillplugPropPage.h"

#include <new>

#include "platform/control/ControlRegistration.h"
#include "tcpclient/tillplug/Resource.h"
#include "tcpclient/tillplug/Tillplug.h"

CTillplugPropPage::CTillplugPropPageFactory CTillplugPropPage::factory;

CTillplugPropPage::CTillplugPropPageFactory::CTillplugPropPageFactory()
    : COleObjectFactory(CLSID_TillplugPropPage, kTillplugPropPageProgId,
                        &CTillplugPropPage::Create) {}

// The page's ProgID is not registered, and not removed.
BOOL CTillplugPropPage::CTillplugPropPageFactory::UpdateRegistry(BOOL bRegister) {
  if (!bRegister) return AfxOleUnregisterClass(m_clsid, nullptr);
  return AfxOleRegisterPropertyPageClass(AfxGetModulePath(), m_clsid, IDS_TILLPLUG_PPG,
                                         afxRegDefault);
}

HRESULT CTillplugPropPage::Create(REFIID riid, void** ppv) {
  CTillplugPropPage* page = new (std::nothrow) CTillplugPropPage();
  if (page == nullptr) return E_OUTOFMEMORY;
  page->AddRef();
  const HRESULT hr = page->QueryInterface(riid, ppv);
  page->Release();
  return hr;
}

CTillplugPropPage::CTillplugPropPage()
    : COlePropertyPage(IDS_TILLPLUG_PPG_CAPTION, kPropPageWidth, kPropPageHeight) {}
