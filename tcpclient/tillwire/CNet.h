// CNet implements the coclass Net: the COM face of one reconnecting TCP
// client. Open makes a new CTcpClient (unlimited attempts), Send hands it a
// text converted to the ANSI code page, Close stops and drops it; every
// method returns S_OK, whatever becomes of the connection.
//
// QueryInterface answers IUnknown, IDispatch and INet, all on the same
// pointer. IDispatch is served from the registered type library (loaded on
// first use, then kept). The object can be aggregated: created with an
// outer object, it delegates its IUnknown to it and hands its own
// non-delegating IUnknown to the outer object.
//
// Net is apartment-threaded: its reference count is a plain integer and
// its methods are called on the thread that created it. m_lock guards the
// client; Close holds it while the client's threads stop (about 20 s at
// worst). While the object lives it holds one lock on the module.
#ifndef POSBRIDGE_TCPCLIENT_TILLWIRE_CNET_H_
#define POSBRIDGE_TCPCLIENT_TILLWIRE_CNET_H_

#include <memory>
#include <mutex>

#include "platform/com/TypeLib.h"
#include "tcpclient/CTcpClient.h"
#include "tcpclient/tillwire/INet.h"

class CNet final : public INet {
 public:
  // The creator of the class factory: CLASS_E_NOAGGREGATION when an outer
  // object asks for anything but IUnknown.
  static HRESULT Create(IUnknown* outer, REFIID riid, void** ppv);

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                        DISPID* rgDispId) override;
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                 DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                 UINT* puArgErr) override;

  HRESULT Open(BSTR ip_address, ULONG port) override;
  HRESULT Send(BSTR str) override;
  HRESULT Close() override;

 private:
  // The object's own IUnknown, which counts references and answers
  // QueryInterface; when not aggregated, it is also what CNet delegates to.
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(CNet* owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;

   private:
    CNet* m_owner;
  };

  explicit CNet(IUnknown* outer);
  ~CNet();

  // The INet type information, loaded from the registry once.
  HRESULT TypeInfo(LCID lcid, ITypeInfo** info);

  InnerUnknown m_inner{this};
  IUnknown* m_controlling;  // the outer object, or m_inner
  ULONG m_refs = 0;
  ITypeInfo* m_typeInfo = nullptr;

  std::shared_ptr<CTcpClient> m_client;  // null while closed
  std::mutex m_lock;                     // guards m_client
};

#endif  // POSBRIDGE_TCPCLIENT_TILLWIRE_CNET_H_
