// TCP client throughput and stop time against a peer on 127.0.0.1.
//
//   BM_SendToLoopbackPeer       texts per second from Send() to the peer:
//                               batches of 1000 texts of 100 bytes, every
//                               byte checked, in order, at the peer
//   BM_CloseHealthyConnection   time Stop() takes on a connected, idle client
//   BM_NetSend                  the same texts through Tillwire's INet::Send
//   BM_TillplugInvokeSend       the same texts through IDispatch::Invoke of
//                               the Tillplug control's Send
// The two components are loaded as a host loads them, from the build tree.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/OleAuto.h"
#include "tcpclient/CTcpClient.h"
#include "tcpclient/ComTestSupport.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/TestSupport.h"
#include "tcpclient/tillplug/Tillplug.h"
#include "tcpclient/tillwire/INet.h"

namespace {

constexpr int kTextBytes = 100;
constexpr int kBatch = 1000;
constexpr int kWaitMs = 10000;

// Numbered texts of exactly kTextBytes bytes.
std::vector<std::string> MakeTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < kBatch; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "%08d:", i);
    std::string text(head);
    while (text.size() < kTextBytes) {
      text += static_cast<char>('a' + (text.size() + i) % 26);
    }
    texts.push_back(text);
  }
  return texts;
}

std::shared_ptr<CTcpClient> Connect(LoopbackPeer& peer) {
  auto client = std::make_shared<CTcpClient>();
  client->Start("127.0.0.1", peer.Port(), -1);
  if (!peer.Accept(kWaitMs) ||
      !testsupport::WaitUntil([&] { return client->IsConnected() != 0; }, kWaitMs)) {
    return nullptr;
  }
  return client;
}

// Sends the batch through `send` (one call per text index) each iteration
// and checks every byte at the peer.
void SendBatches(benchmark::State& state, LoopbackPeer& peer,
                 const std::function<void(int)>& send) {
  std::string expected;
  for (const std::string& text : MakeTexts()) expected += text;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) send(i);
    if (peer.Read(expected.size(), kWaitMs) != expected) {
      state.SkipWithError("texts arrived wrong or out of order");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * kTextBytes);
}

void BM_SendToLoopbackPeer(benchmark::State& state) {
  LoopbackPeer peer;
  auto client = Connect(peer);
  if (!client) {
    state.SkipWithError("no connection");
    return;
  }
  const std::vector<std::string> texts = MakeTexts();
  SendBatches(state, peer, [&](int i) { client->Send(texts[static_cast<size_t>(i)].c_str()); });
  client->Stop();
}
BENCHMARK(BM_SendToLoopbackPeer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CloseHealthyConnection(benchmark::State& state) {
  LoopbackPeer peer;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = Connect(peer);
    if (!client) {
      state.SkipWithError("no connection");
      break;
    }
    client->Send("ping");
    if (peer.Read(4, kWaitMs) != "ping") {
      state.SkipWithError("text lost");
      break;
    }
    state.ResumeTiming();
    client->Stop();
    state.PauseTiming();
    client.reset();
    peer.Drop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloseHealthyConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An object of a component library, through its class factory.
template <typename Interface>
Interface* CreateFromLibrary(const char* path, REFCLSID clsid, REFIID iid) {
  std::string error;
  comtest::ModuleExports exports;
  if (comtest::LoadModule(path, &exports, &error) == nullptr ||
      exports.get_class_object == nullptr) {
    return nullptr;
  }
  IClassFactory* factory = nullptr;
  if (FAILED(exports.get_class_object(clsid, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory)))) {
    return nullptr;
  }
  Interface* object = nullptr;
  factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
  factory->Release();
  return object;
}

// Sends through `send` until the peer has a connection and gets a text,
// then drains the peer.
bool WaitUntilSending(LoopbackPeer& peer, const std::function<void()>& send) {
  if (!peer.Accept(kWaitMs)) return false;
  const bool arrived = testsupport::WaitUntil(
      [&] {
        send();
        return !peer.ReadUntilQuiet(20).empty();
      },
      kWaitMs);
  peer.ReadUntilQuiet(300);
  return arrived;
}

std::vector<BSTR> MakeBstrTexts() {
  std::vector<BSTR> texts;
  for (const std::string& text : MakeTexts()) texts.push_back(platform::AnsiToBstr(text));
  return texts;
}

void FreeBstrTexts(std::vector<BSTR>* texts) {
  for (BSTR text : *texts) SysFreeString(text);
  texts->clear();
}

void BM_NetSend(benchmark::State& state) {
  INet* net = CreateFromLibrary<INet>(TILLWIRE_LIBRARY, CLSID_Net, IID_INet);
  if (net == nullptr) {
    state.SkipWithError("no Net object");
    return;
  }
  LoopbackPeer peer;
  BSTR host = SysAllocString(u"127.0.0.1");
  net->Open(host, static_cast<ULONG>(peer.Port()));
  SysFreeString(host);
  BSTR probe = SysAllocString(u"w;");
  const bool sending = WaitUntilSending(peer, [&] { net->Send(probe); });
  SysFreeString(probe);
  std::vector<BSTR> texts = MakeBstrTexts();
  if (sending) {
    SendBatches(state, peer, [&](int i) { net->Send(texts[static_cast<size_t>(i)]); });
  } else {
    state.SkipWithError("no connection");
  }
  FreeBstrTexts(&texts);
  net->Release();
}
BENCHMARK(BM_NetSend)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TillplugInvokeSend(benchmark::State& state) {
  IDispatch* control =
      CreateFromLibrary<IDispatch>(TILLPLUG_LIBRARY, CLSID_Tillplug, IID_IDispatch);
  if (control == nullptr) {
    state.SkipWithError("no Tillplug control");
    return;
  }
  LoopbackPeer peer;
  comtest::CallByName(control, u"Open", {comtest::Text(u"127.0.0.1"), comtest::Number(peer.Port())});
  const bool sending = WaitUntilSending(
      peer, [&] { comtest::CallByName(control, u"Send", {comtest::Text(u"w;")}); });
  std::vector<BSTR> texts = MakeBstrTexts();
  // One argument block per call, as a script host builds it.
  auto send = [&](int i) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = texts[static_cast<size_t>(i)];
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    control->Invoke(DISPID_TILLPLUG_SEND, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                    &result, nullptr, nullptr);
  };
  if (sending) {
    SendBatches(state, peer, send);
  } else {
    state.SkipWithError("no connection");
  }
  FreeBstrTexts(&texts);
  control->Release();
}
BENCHMARK(BM_TillplugInvokeSend)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
