/*
 * Tests Net through its vtable and through IDispatch against a loopback peer that shows which
 * bytes reach the socket. The fixture loads the library and supplies CreateNet, CallByName and the
 * module's exported entry points; tests whose dispatch calls must succeed first register the
 * server. Each test ends by releasing its object, and most check that the returned count reaches
 * 0, proving nothing else holds it.
 */
#include "tcpclient/tillwire/INet.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/com/TypeLib.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/tillwire/TillwireFixture.h"

namespace {

constexpr int kWaitMs = 5000;

using NetTest = TillwireFixture;

TEST_F(NetTest, AnswersItsThreeInterfacesOnOnePointer) {
  INet* net = CreateNet();
  ASSERT_NE(net, nullptr);
  for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_INet}) {
    void* answer = nullptr;
    EXPECT_EQ(net->QueryInterface(*iid, &answer), S_OK);
    // All three answers are the very pointer queried, and each adds a reference that is released
    // at once.
    EXPECT_EQ(answer, static_cast<void*>(net));
    static_cast<IUnknown*>(answer)->Release();
  }
  // A non-null start shows that a refused query still clears the out pointer.
  void* answer = reinterpret_cast<void*>(1);
  EXPECT_EQ(net->QueryInterface(IID_IClassFactory, &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(net->Release(), 0u);
}

TEST_F(NetTest, SendsThroughTheTableAndThroughDispatchInAnsi) {
  ASSERT_EQ(register_server_(), S_OK);
  LoopbackPeer peer;
  INet* net = CreateNet();
  ASSERT_NE(net, nullptr);
  BSTR host = SysAllocString(u"127.0.0.1");
  // Only the low 16 bits of the port count.
  EXPECT_EQ(net->Open(host, static_cast<ULONG>(peer.Port()) + 65536), S_OK);
  SysFreeString(host);
  ASSERT_TRUE(WaitUntilSending(net, peer));

  struct Case {
    std::u16string text;
    std::string bytes;  // what the peer must receive
  };
  const Case cases[] = {
      {u"plain", "plain"},
      {u"\u0418\u0442\u043E\u0433\u043E \u20AC5", "\xC8\xF2\xEE\xE3\xEE \x88" "5"},
      {u"\u4E2D|\U0001F600|", "?|?|"},          // outside 1251
      {std::u16string(u"ab\0cd", 5), "ab"},     // ends at the first NUL
      {u"", ""},
  };
  // Each case is sent twice, once through the table and once through IDispatch, so its bytes
  // appear twice in a row.
  std::string expected;
  for (const Case& c : cases) {
    BSTR text = platform::MakeBstr(c.text);
    EXPECT_EQ(net->Send(text), S_OK);  // through the table
    SysFreeString(text);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = platform::MakeBstr(c.text);
    EXPECT_EQ(CallByName(net, u"Send", {arg}), S_OK);  // through IDispatch
    expected += c.bytes + c.bytes;
  }
  // The peer must read exactly these bytes, and nothing may follow; the empty text adds no bytes
  // at all.
  EXPECT_EQ(peer.Read(expected.size(), kWaitMs), expected);
  EXPECT_EQ(peer.ReadUntilQuiet(200), "");
  EXPECT_EQ(net->Release(), 0u);
  EXPECT_EQ(peer.ReadUntilClose(kWaitMs), "");  // released while open: closed
}

TEST_F(NetTest, OpenTwiceMovesToTheSecondPeer) {
  LoopbackPeer first;
  LoopbackPeer second;
  INet* net = CreateNet();
  ASSERT_NE(net, nullptr);
  BSTR host = SysAllocString(u"localhost");
  EXPECT_EQ(net->Open(host, static_cast<ULONG>(first.Port())), S_OK);
  ASSERT_TRUE(WaitUntilSending(net, first));
  // The second Open closes the first connection, which the first peer sees as end of stream.
  EXPECT_EQ(net->Open(host, static_cast<ULONG>(second.Port())), S_OK);
  SysFreeString(host);
  EXPECT_EQ(first.ReadUntilClose(kWaitMs), "");
  ASSERT_TRUE(WaitUntilSending(net, second));
  BSTR text = SysAllocString(u"second");
  EXPECT_EQ(net->Send(text), S_OK);
  SysFreeString(text);
  EXPECT_EQ(second.Read(6, kWaitMs), "second");
  net->Release();
}

TEST_F(NetTest, EveryCallSucceedsWhetherOpenOrNot) {
  LoopbackPeer peer;
  INet* net = CreateNet();
  ASSERT_NE(net, nullptr);
  BSTR text = SysAllocString(u"nowhere");
  // With no client yet, the text is dropped and the call still reports S_OK.
  EXPECT_EQ(net->Send(text), S_OK);  // before Open
  EXPECT_EQ(net->Send(nullptr), S_OK);
  EXPECT_EQ(net->Close(), S_OK);
  BSTR host = SysAllocString(u"127.0.0.1");
  EXPECT_EQ(net->Open(host, static_cast<ULONG>(peer.Port())), S_OK);
  SysFreeString(host);
  ASSERT_TRUE(peer.Accept(kWaitMs));
  EXPECT_EQ(net->Close(), S_OK);
  EXPECT_EQ(peer.ReadUntilClose(kWaitMs), "");
  EXPECT_EQ(net->Close(), S_OK);  // the second does nothing
  EXPECT_EQ(net->Send(text), S_OK);  // after Close
  SysFreeString(text);
  // Open starts a client even without a host, so the result does not depend on reaching one.
  EXPECT_EQ(net->Open(nullptr, 0), S_OK);  // nothing to reach: still S_OK
  EXPECT_EQ(net->Release(), 0u);
}

TEST_F(NetTest, ModuleCannotUnloadWhileAnythingLives) {
  // Before any factory or object exists, nothing holds the module.
  EXPECT_EQ(can_unload_now_(), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_class_object_(CLSID_Net, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(can_unload_now_(), S_FALSE);
  INet* net = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_INet, reinterpret_cast<void**>(&net)), S_OK);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  factory->Release();
  // The factory reference is gone, but the object and one LockServer lock remain.
  EXPECT_EQ(can_unload_now_(), S_FALSE);  // the object and the server lock
  EXPECT_EQ(factory->LockServer(0), S_OK);
  EXPECT_EQ(can_unload_now_(), S_FALSE);  // the object, closed

  LoopbackPeer peer;
  BSTR host = SysAllocString(u"127.0.0.1");
  net->Open(host, static_cast<ULONG>(peer.Port()));
  SysFreeString(host);
  EXPECT_EQ(can_unload_now_(), S_FALSE);  // open
  net->Release();
  // Releasing the only object, while still open, leaves no lock.
  EXPECT_EQ(can_unload_now_(), S_OK);

  void* other = nullptr;
  // An interface id given as the class id is not a class the module serves.
  EXPECT_EQ(get_class_object_(IID_INet, IID_IClassFactory, &other),
            CLASS_E_CLASSNOTAVAILABLE);
}

// A client thread that missed its stop deadline is detached and may still
// run the library's code after every object is gone, so the library is
// never unmapped once loaded.
TEST_F(NetTest, LibraryStaysLoadedAfterItsLastHandleCloses) {
  // After its last handle closes, RTLD_NOLOAD still finds the library mapped.
  ASSERT_EQ(dlclose(library_), 0);
  library_ = dlopen(TILLWIRE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(library_, nullptr);
}

TEST_F(NetTest, DispatchNeedsTheRegisteredTypeLibrary) {
  INet* net = CreateNet();
  ASSERT_NE(net, nullptr);
  UINT count = 0;
  EXPECT_EQ(net->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  // Without the registered type library, dispatch fails with the library's error, while the vtable
  // call below still works.
  EXPECT_EQ(CallByName(net, u"Close", {}), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(net->Close(), S_OK);  // the table still works
  net->Release();
}

TEST_F(NetTest, DispatchFindsNamesAndChecksArguments) {
  ASSERT_EQ(register_server_(), S_OK);
  INet* net = CreateNet();
  ASSERT_NE(net, nullptr);

  struct Name {
    const char16_t* name;
    DISPID id;
  };
  // Mixed-case names resolve, so the lookup ignores case; the locale 0x0419 is accepted too.
  for (const Name& n : {Name{u"Open", DISPID_INET_OPEN}, Name{u"send", DISPID_INET_SEND},
                        Name{u"CLOSE", DISPID_INET_CLOSE}}) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(n.name)};
    DISPID id = 0;
    EXPECT_EQ(net->GetIDsOfNames(IID_NULL, names, 1, 0x0419, &id), S_OK);
    EXPECT_EQ(id, n.id);
  }
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Connect")};
  DISPID id = 0;
  EXPECT_EQ(net->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  // Arguments: count, kinds, names, interface id, member.
  EXPECT_EQ(CallByName(net, u"Open", {Text(u"127.0.0.1")}), DISP_E_BADPARAMCOUNT);
  UINT arg_err = 99;
  EXPECT_EQ(CallByName(net, u"Open", {Text(u"127.0.0.1"), Text(u"port")}, &arg_err),
            DISP_E_TYPEMISMATCH);
  // The port, given last, is rgvarg index 0, so that is where the type mismatch is reported.
  EXPECT_EQ(arg_err, 0u);  // the last argument comes first
  // -1 cannot be converted to the unsigned port.
  EXPECT_EQ(CallByName(net, u"Open", {Text(u"127.0.0.1"), Number(-1)}), DISP_E_OVERFLOW);
  EXPECT_EQ(CallByName(net, u"Close", {}), S_OK);
  DISPID named = 0;
  VARIANT arg = Number(1);
  // One named argument is refused, since the methods take only positional ones.
  DISPPARAMS with_names = {&arg, &named, 1, 1};
  EXPECT_EQ(net->Invoke(DISPID_INET_SEND, IID_NULL, 0, DISPATCH_METHOD, &with_names,
                        nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // Any interface id but IID_NULL is refused before the type information is consulted.
  EXPECT_EQ(net->Invoke(DISPID_INET_CLOSE, IID_INet, 0, DISPATCH_METHOD, &none, nullptr,
                        nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(net->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);

  // The type information documents the interface and its methods.
  ITypeInfo* info = nullptr;
  // Only index 0 exists, matching GetTypeInfoCount's count of 1.
  EXPECT_EQ(net->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
  ASSERT_EQ(net->GetTypeInfo(0, 0x0409, &info), S_OK);
  BSTR name = nullptr;
  BSTR doc = nullptr;
  ASSERT_EQ(info->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(platform::BstrToAnsi(name), "INet");
  EXPECT_EQ(platform::BstrToAnsi(doc), "INet Interface");
  SysFreeString(name);
  SysFreeString(doc);
  ASSERT_EQ(info->GetDocumentation(DISPID_INET_SEND, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(platform::BstrToAnsi(name), "Send");
  EXPECT_EQ(platform::BstrToAnsi(doc), "method Send");
  SysFreeString(name);
  SysFreeString(doc);
  info->Release();
  net->Release();
}

// An outer object that aggregates Net and counts its own references.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Never deletes, since the object lives on the test's stack; refs starts at 1 for the test's own
  // reference.
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

TEST_F(NetTest, CanBeAggregated) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(get_class_object_(CLSID_Net, IID_IClassFactory,
                              reinterpret_cast<void**>(&factory)),
            S_OK);
  Outer outer;
  void* inner = nullptr;
  // Creating with an outer fails for any interface but IUnknown.
  EXPECT_EQ(factory->CreateInstance(&outer, IID_INet, &inner), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &inner), S_OK);
  factory->Release();
  auto* inner_unknown = static_cast<IUnknown*>(inner);

  INet* net = nullptr;
  ASSERT_EQ(inner_unknown->QueryInterface(IID_INet, reinterpret_cast<void**>(&net)), S_OK);
  // The inner query's AddRef went through m_controlling, so the outer's count rose, not the inner
  // one.
  EXPECT_EQ(outer.refs, 2u);  // the interface's reference is the outer's
  void* identity = nullptr;
  // The INet pointer delegates QueryInterface to the outer, which refuses everything.
  EXPECT_EQ(net->QueryInterface(IID_IUnknown, &identity), E_NOINTERFACE);  // outer's answer
  net->Release();
  EXPECT_EQ(outer.refs, 1u);
  // The inner count drops from 1 to 0 and the object is deleted, letting the module unload.
  EXPECT_EQ(inner_unknown->Release(), 0u);
  EXPECT_EQ(can_unload_now_(), S_OK);
}

}  // namespace
