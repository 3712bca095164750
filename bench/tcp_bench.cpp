// TCP client throughput and stop time against a peer on 127.0.0.1.
//
//   BM_SendToLoopbackPeer       texts per second from Send() to the peer:
//                               batches of 1000 texts of 100 bytes, every
//                               byte checked, in order, at the peer
//   BM_CloseHealthyConnection   time Stop() takes on a connected, idle client
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tcpclient/CTcpClient.h"
#include "tcpclient/LoopbackPeer.h"
#include "tcpclient/TestSupport.h"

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

void BM_SendToLoopbackPeer(benchmark::State& state) {
  LoopbackPeer peer;
  auto client = Connect(peer);
  if (!client) {
    state.SkipWithError("no connection");
    return;
  }
  const std::vector<std::string> texts = MakeTexts();
  std::string expected;
  for (const std::string& text : texts) expected += text;

  for (auto _ : state) {
    for (const std::string& text : texts) client->Send(text.c_str());
    if (peer.Read(expected.size(), kWaitMs) != expected) {
      state.SkipWithError("texts arrived wrong or out of order");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.SetBytesProcessed(state.iterations() * kBatch * kTextBytes);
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

}  // namespace

BENCHMARK_MAIN();
