// COlePropertyPage is the base of a control's property page: what a
// property frame asks of a page (IPropertyPage in the Windows method
// order). A page knows its caption and the size of its dialog template in
// dialog units, which GetPageInfo reports in pixels for the dialog font
// ("MS Sans Serif" 8 at 96 dots per inch: 6 x 13 pixels per 4 x 8 units).
//
// This framework has no child windows to host a page in: Activate answers
// E_NOTIMPL. A page without controls is never dirty and applies nothing.
// A live page holds a lock on its module. Like a control it is used on
// the thread that created it; its reference count is atomic all the same.
#ifndef POSBRIDGE_PLATFORM_CONTROL_COLEPROPERTYPAGE_H_
#define POSBRIDGE_PLATFORM_CONTROL_COLEPROPERTYPAGE_H_

#include <atomic>
#include <string>
#include <vector>

#include "platform/control/OleCtl.h"

class COlePropertyPage : public IPropertyPage {
 public:
  // Pixels per 4 horizontal and 8 vertical dialog units of the dialog font.
  static constexpr int kDialogBaseX = 6;
  static constexpr int kDialogBaseY = 13;

  COlePropertyPage(const COlePropertyPage&) = delete;
  COlePropertyPage& operator=(const COlePropertyPage&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT SetPageSite(IPropertyPageSite* pPageSite) override;
  HRESULT Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* pPageInfo) override;
  HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
  HRESULT Show(UINT nCmdShow) override;
  HRESULT Move(LPCRECT pRect) override;
  HRESULT IsPageDirty() override;
  HRESULT Apply() override;
  HRESULT Help(LPCOLESTR pszHelpDir) override;
  HRESULT TranslateAccelerator(LPMSG pMsg) override;

 protected:
  // caption: the page's tab text; width, height: its dialog template's
  // size in dialog units.
  COlePropertyPage(const char* caption, int width, int height);
  virtual ~COlePropertyPage();

 private:
  void ReleaseObjects();

  std::atomic<ULONG> m_refs{0};
  std::string m_caption;
  SIZE m_size;
  IPropertyPageSite* m_site = nullptr;  // not used, so not held
  std::vector<IUnknown*> m_objects;     // held
};

#endif  // POSBRIDGE_PLATFORM_CONTROL_COLEPROPERTYPAGE_H_
