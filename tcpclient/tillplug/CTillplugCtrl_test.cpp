/*
 * Exercises the control through COM as a host would: registration and creation by ProgID,
 * IDispatch calls whose text must reach a loopback peer as exact bytes, and teardown checked by
 * peer closes and by the process's thread count. It also covers module unload counting over
 * factories, controls and pages, reference counts under concurrent threads, the dispatch error
 * codes, and type information that depends on the registered library. Each test gets its module
 * and helpers from TillplugFixture. Each test also releases every reference it takes, so a Release
 * returning 0 shows the object was destroyed.
 */
#include "platform/control/OleCtl.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/TypeLib.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/TestSupport.h"
#include "tcpclient/tillplug/Tillplug.h"
#include "tcpclient/tillplug/TillplugFixture.h"

namespace {

using comtest::CallByName;
using comtest::Number;
using comtest::Text;

// The upper bound for every wait on a peer or on the thread count.
constexpr int kWaitMs = 5000;

using TillplugCtrlTest = TillplugFixture;

// The process's threads before a connection starts its own. A sanitizer
// runtime may start a helper thread with the first thread: one comes and
// goes first.
int ThreadsBeforeOpen() {
  std::thread([] {}).join();
  return testsupport::CountThreads();
}

// True when the connection's threads are gone (the process has `threads`
// again, as before Open), so that nothing can connect any more, and no
// connection waits at the peer.
bool NothingReconnects(int threads, LoopbackPeer& peer) {
  return testsupport::WaitUntil([&] { return testsupport::CountThreads() == threads; },
                                kWaitMs) &&
         !peer.Accept(0);
}

// A VT_ERROR holding DISP_E_PARAMNOTFOUND is how an automation caller marks an argument it left
// out.
VARIANT ErrorArg(SCODE code) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = code;
  return v;
}

TEST_F(TillplugCtrlTest, HostCreatesItByProgIdAndSendsThroughInvokeInAnsi) {
  // Registration comes first because the ProgID lookup below reads what it wrote.
  ASSERT_EQ(dll_.register_server(), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(u"TILLPLUG.TillplugCtrl.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Tillplug);
  IDispatch* control = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&control)),
            S_OK);
  LoopbackPeer peer;
  // The port as text: the dispatch converts it to long.
  const std::string digits = std::to_string(peer.Port());
  // Widening each char to char16_t works because the digits are all ASCII.
  const std::u16string port(digits.begin(), digits.end());
  VARIANT result;
  EXPECT_EQ(CallByName(control, u"Open", {Text(u"localhost"), Text(port.c_str())}, nullptr,
                       &result),
            S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY);  // Open has no result
  ASSERT_TRUE(WaitUntilSending(control, peer));

  struct Case {
    VARIANT arg;
    std::string bytes;  // what the peer must receive
  };
  const Case cases[] = {
      {Text(u"plain;"), "plain;"},
      {Text(u"\u0418\u0442\u043E\u0433\u043E \u20AC5;"), "\xC8\xF2\xEE\xE3\xEE \x88" "5;"},
      {Text(u"\u4E2D|\U0001F600|"), "?|?|"},  // outside 1251
      {[] {
         VARIANT v;
         VariantInit(&v);
         v.vt = VT_BSTR;
         // The explicit length 5 keeps the NUL inside the BSTR rather than ending the literal
         // there.
         v.bstrVal = platform::MakeBstr(std::u16string(u"ab\0cd", 5));
         return v;
       }(),
       "ab"},                // ends at the first NUL
      {Text(u""), ""},
      {Number(-42), "-42"},  // a number becomes its text
  };
  std::string expected;
  for (const Case& c : cases) {
    // The same result VARIANT is reused, so it is reset before each call.
    VariantInit(&result);
    EXPECT_EQ(CallByName(control, u"Send", {c.arg}, nullptr, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 0);
    expected += c.bytes;
  }
  // Nothing else: a marker sent after the texts comes right after them.
  EXPECT_EQ(CallByName(control, u"Send", {Text(u"end;")}), S_OK);
  // Sends on one connection arrive in order, so the cases' bytes joined in order, then the marker,
  // must be exactly what the peer reads.
  EXPECT_EQ(peer.ReadThrough("end;", kWaitMs), expected + "end;");

  EXPECT_EQ(CallByName(control, u"Close", {}, nullptr, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_TRUE(peer.WaitForClose(kWaitMs));
  // The test held the only reference, so this destroys the control and its destructor's Close ends
  // the connection.
  EXPECT_EQ(control->Release(), 0u);
}

TEST_F(TillplugCtrlTest, OpenTwiceMovesToTheSecondPeer) {
  LoopbackPeer first;
  LoopbackPeer second;
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(OpenLocal(control, first.Port()), S_OK);
  ASSERT_TRUE(WaitUntilSending(control, first));
  // The second Open closes the first connection before starting the new one, which the first peer
  // sees as a close.
  ASSERT_EQ(OpenLocal(control, second.Port()), S_OK);
  EXPECT_TRUE(first.WaitForClose(kWaitMs));
  ASSERT_TRUE(WaitUntilSending(control, second));
  EXPECT_EQ(CallByName(control, u"Send", {Text(u"second")}), S_OK);
  EXPECT_EQ(second.Read(6, kWaitMs), "second");
  // None of the text sent after the move reaches the first peer.
  EXPECT_EQ(first.ReadUntilQuiet(100), "");
  control->Release();
}

TEST_F(TillplugCtrlTest, SendWhileClosedAndCloseTwiceDoNothing) {
  LoopbackPeer peer;
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  // Counted after creation but before Open, so only the connection's own threads can differ later.
  const int threads = ThreadsBeforeOpen();
  // Send and Close before any Open both meet a null client and do nothing.
  EXPECT_EQ(CallByName(control, u"Send", {Text(u"early")}), S_OK);  // before Open
  EXPECT_EQ(CallByName(control, u"Close", {}), S_OK);
  ASSERT_EQ(OpenLocal(control, peer.Port()), S_OK);
  ASSERT_TRUE(WaitUntilSending(control, peer));
  for (int i = 0; i < 2; ++i) {  // the second does nothing
    VARIANT result;
    EXPECT_EQ(CallByName(control, u"Close", {}, nullptr, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
  }
  EXPECT_TRUE(peer.WaitForClose(kWaitMs));
  EXPECT_EQ(CallByName(control, u"Send", {Text(u"late")}), S_OK);  // after Close
  // After Close no client thread survives, so the reconnecting client cannot come back to the
  // peer.
  EXPECT_TRUE(NothingReconnects(threads, peer));
  EXPECT_EQ(control->Release(), 0u);
}

TEST_F(TillplugCtrlTest, DestroyingTheControlWhileOpenClosesTheConnection) {
  LoopbackPeer peer;
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  const int threads = ThreadsBeforeOpen();
  ASSERT_EQ(OpenLocal(control, peer.Port()), S_OK);
  ASSERT_TRUE(WaitUntilSending(control, peer));
  // Dropping the last reference runs the destructor, which stops the client like an explicit
  // Close.
  EXPECT_EQ(control->Release(), 0u);
  EXPECT_TRUE(peer.WaitForClose(kWaitMs));
  EXPECT_TRUE(NothingReconnects(threads, peer));
}

TEST_F(TillplugCtrlTest, NegativePortNamesThePortByItsLow16Bits) {
  LoopbackPeer peer;
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  // Port minus 65536 is negative but keeps the low 16 bits: for port 50000 the call passes -15536,
  // which is 0xFFFFC350, and 0xC350 is 50000.
  ASSERT_EQ(OpenLocal(control, peer.Port() - 65536), S_OK);
  EXPECT_TRUE(WaitUntilSending(control, peer));
  control->Release();
}

TEST_F(TillplugCtrlTest, ModuleCannotUnloadWhileAnythingLives) {
  // Nothing is alive yet, so the module may unload.
  EXPECT_EQ(dll_.can_unload_now(), S_OK);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(dll_.get_class_object(CLSID_Tillplug, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(dll_.can_unload_now(), S_FALSE);  // the factory
  IDispatch* control = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)),
            S_OK);
  // LockServer(TRUE) keeps the module loaded past the factory's release; LockServer(FALSE) gives
  // that hold back, and the control still blocks unloading.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory->Release();
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(dll_.can_unload_now(), S_FALSE);  // the control
  IUnknown* page = nullptr;
  ASSERT_EQ(dll_.get_class_object(CLSID_TillplugPropPage, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
            S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&page)),
            S_OK);
  factory->Release();
  control->Release();
  // The factories and the control are gone; the page alone still holds the module.
  EXPECT_EQ(dll_.can_unload_now(), S_FALSE);  // the page
  page->Release();
  EXPECT_EQ(dll_.can_unload_now(), S_OK);

  void* other = nullptr;
  // A dispatch interface ID is not a creatable class.
  EXPECT_EQ(dll_.get_class_object(DIID__DTillplug, IID_IClassFactory, &other),
            CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(TillplugCtrlTest, RefusesAggregationAndUnknownInterfaces) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(dll_.get_class_object(CLSID_Tillplug, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
            S_OK);
  // Preset to a non-null value so the test can see that a refused call writes null.
  void* object = reinterpret_cast<void*>(1);
  IDispatch* outer = CreateControl();
  // Any non-null outer unknown is refused.
  EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  // An interface the control does not implement is refused, and the object built for it is freed
  // at once, as the unload check below shows.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITypeLib, &object), E_NOINTERFACE);
  factory->Release();
  outer->Release();
  EXPECT_EQ(dll_.can_unload_now(), S_OK);  // the refused object is gone
}

// Controls are apartment-threaded, so a host that calls one from several
// threads is at fault; the reference count holds all the same (it used to
// lose counts and free the object under a caller).
TEST_F(TillplugCtrlTest, ReferenceCountHoldsWhenThreadsShareTheObject) {
  constexpr int kThreads = 4;
  // Four threads making a million AddRef/Release pairs each give lost updates many chances to
  // show.
  constexpr int kRounds = 1000000;
  IClassFactory* factory = nullptr;
  ASSERT_EQ(dll_.get_class_object(CLSID_TillplugPropPage, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
            S_OK);
  IUnknown* page = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&page)),
            S_OK);
  factory->Release();
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  // The same check runs on the control and on the property page.
  for (IUnknown* object : {static_cast<IUnknown*>(control), page}) {
    // The latch releases all threads together so their increments overlap as much as possible.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([object, &start] {
        start.arrive_and_wait();  // all at once
        for (int i = 0; i < kRounds; ++i) {  // as every Invoke does
          object->AddRef();
          object->Release();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // After every pair the count is back to the creator's one: AddRef gives 2, Release 1, and the
    // last Release 0 destroys the object.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
  }
  EXPECT_EQ(dll_.can_unload_now(), S_OK);
}

// Calls that a container gets wrong end in the dispatch error codes.
TEST_F(TillplugCtrlTest, BadDispatchCallsGetTheDispatchErrors) {
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);

  struct Name {
    const char16_t* name;
    HRESULT hr;
    DISPID id;
  };
  // Names match without regard to case; an unknown or empty name gives DISP_E_UNKNOWNNAME and
  // DISPID_UNKNOWN.
  for (const Name& n : {Name{u"Open", S_OK, DISPID_TILLPLUG_OPEN},
                        Name{u"send", S_OK, DISPID_TILLPLUG_SEND},
                        Name{u"CLOSE", S_OK, DISPID_TILLPLUG_CLOSE},
                        Name{u"aboutbox", S_OK, DISPID_ABOUTBOX},
                        Name{u"Connect", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
                        Name{u"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}}) {
    // The second name asks for a parameter's ID.
    LPOLESTR names[] = {const_cast<LPOLESTR>(n.name), const_cast<LPOLESTR>(u"port")};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 2, 0x0419, ids), n.hr);
    EXPECT_EQ(ids[0], n.id);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);  // parameter names are not resolved
  }
  LPOLESTR open[] = {const_cast<LPOLESTR>(u"Open")};
  DISPID id = 0;
  // Any riid other than IID_NULL is refused.
  EXPECT_EQ(control->GetIDsOfNames(DIID__DTillplug, open, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);

  VARIANT uint_max;
  VariantInit(&uint_max);
  uint_max.vt = VT_UI4;
  // 0xFFFFFFFF does not fit the VT_I4 port, so the conversion overflows.
  uint_max.ulVal = 0xFFFFFFFFu;
  VARIANT null_text;
  VariantInit(&null_text);
  // VT_NULL cannot become the BSTR that Send takes.
  null_text.vt = VT_NULL;
  struct Call {
    const char* what;
    DISPID id;
    WORD flags;
    std::vector<VARIANT> args;  // first to last
    HRESULT hr;
    UINT arg_err;  // index in rgvarg, or 99 when not set
  };
  // arg_err counts in rgvarg, which runs last to first: in "left out" the missing host is at index
  // 1, and in the port cases the port is at index 0.
  const Call calls[] = {
      {"unknown member", 7, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 99},
      {"property get", DISPID_TILLPLUG_CLOSE, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, 99},
      {"property put", DISPID_TILLPLUG_SEND, DISPATCH_PROPERTYPUT, {Text(u"x")},
       DISP_E_MEMBERNOTFOUND, 99},
      {"too many", DISPID_TILLPLUG_CLOSE, DISPATCH_METHOD, {Number(1)}, DISP_E_BADPARAMCOUNT, 99},
      {"too many for Open", DISPID_TILLPLUG_OPEN, DISPATCH_METHOD,
       {Text(u"h"), Number(1), Number(2)}, DISP_E_BADPARAMCOUNT, 99},
      {"too few", DISPID_TILLPLUG_OPEN, DISPATCH_METHOD, {Text(u"h")}, DISP_E_PARAMNOTOPTIONAL,
       99},
      {"none for Send", DISPID_TILLPLUG_SEND, DISPATCH_METHOD, {}, DISP_E_PARAMNOTOPTIONAL, 99},
      {"left out", DISPID_TILLPLUG_OPEN, DISPATCH_METHOD,
       {ErrorArg(DISP_E_PARAMNOTFOUND), Number(1)}, DISP_E_PARAMNOTOPTIONAL, 1},
      {"port not a number", DISPID_TILLPLUG_OPEN, DISPATCH_METHOD, {Text(u"h"), Text(u"port")},
       DISP_E_TYPEMISMATCH, 0},
      {"port too large", DISPID_TILLPLUG_OPEN, DISPATCH_METHOD, {Text(u"h"), uint_max},
       DISP_E_OVERFLOW, 0},
      {"null text", DISPID_TILLPLUG_SEND, DISPATCH_METHOD, {null_text}, DISP_E_TYPEMISMATCH, 0},
      {"method as get", DISPID_TILLPLUG_CLOSE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, S_OK,
       99},
  };
  for (const Call& c : calls) {
    // DISPPARAMS lists arguments last first, so the case's order is reversed.
    std::vector<VARIANT> reversed(c.args.rbegin(), c.args.rend());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    UINT arg_err = 99;
    EXPECT_EQ(control->Invoke(c.id, IID_NULL, 0, c.flags, &params, nullptr, nullptr, &arg_err),
              c.hr)
        << c.what;
    EXPECT_EQ(arg_err, c.arg_err) << c.what;
  }
  for (const Call& c : calls) {
    // Clearing a by-value copy frees the same strings, since copying a VARIANT struct copies only
    // its pointers.
    for (VARIANT v : c.args) VariantClear(&v);
  }

  DISPID named = 0;
  VARIANT arg = Text(u"x");
  // One named argument is enough for DISP_E_NONAMEDARGS.
  DISPPARAMS with_names = {&arg, &named, 1, 1};
  EXPECT_EQ(control->Invoke(DISPID_TILLPLUG_SEND, IID_NULL, 0, DISPATCH_METHOD, &with_names,
                            nullptr, nullptr, nullptr),
            DISP_E_NONAMEDARGS);
  VariantClear(&arg);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(control->Invoke(DISPID_TILLPLUG_CLOSE, DIID__DTillplug, 0, DISPATCH_METHOD, &none,
                            nullptr, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // A null DISPPARAMS is refused even for a method that takes no arguments.
  EXPECT_EQ(control->Invoke(DISPID_TILLPLUG_CLOSE, IID_NULL, 0, DISPATCH_METHOD, nullptr,
                            nullptr, nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(control->Release(), 0u);
}

// Without a Qt application there is no window to show.
TEST_F(TillplugCtrlTest, AboutBoxWithoutAnApplicationReturnsAtOnce) {
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  VARIANT result;
  // The test runs without a QApplication, so Run returns at once and AboutBox yields no value.
  EXPECT_EQ(CallByName(control, u"AboutBox", {}, nullptr, &result), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY);
  control->Release();
}

// The methods answer through the dispatch map; the type information comes
// from the registered type library.
TEST_F(TillplugCtrlTest, TypeInformationNeedsTheRegisteredLibraryAndCallsGoThrough) {
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  UINT count = 0;
  EXPECT_EQ(control->GetTypeInfoCount(&count), S_OK);
  // The count is 1 before registration, but GetTypeInfo fails until the library is registered.
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = nullptr;
  EXPECT_EQ(control->GetTypeInfo(0, 0x0409, &info), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(CallByName(control, u"Close", {}), S_OK);  // the map needs no library

  ASSERT_EQ(dll_.register_server(), S_OK);
  // Only index 0 exists.
  EXPECT_EQ(control->GetTypeInfo(1, 0x0409, &info), DISP_E_BADINDEX);
  ASSERT_EQ(control->GetTypeInfo(0, 0x0419, &info), S_OK);
  BSTR name = nullptr;
  BSTR doc = nullptr;
  // MEMBERID_NIL (-1) asks for the documentation of the type itself, not of a member.
  ASSERT_EQ(info->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(platform::BstrToAnsi(name), "_DTillplug");
  EXPECT_EQ(platform::BstrToAnsi(doc), "Dispatch interface for Tillplug Control");
  SysFreeString(name);
  SysFreeString(doc);
  // Invoke of the type information hands a dispatch interface's member to
  // the object's own dispatch.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  EXPECT_EQ(info->Invoke(control, DISPID_TILLPLUG_CLOSE, DISPATCH_METHOD, &none, &result,
                         nullptr, nullptr),
            S_OK);
  // Close's VT_I4 result comes back through the type information's Invoke.
  EXPECT_EQ(result.vt, VT_I4);
  info->Release();
  control->Release();
}

}  // namespace
