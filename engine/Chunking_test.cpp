// Every model must give exactly the same lines and blocks whatever the
// chunking of its stream: one byte per Process call, random chunk sizes, or
// the whole stream at once. Covers each feed as soon as it is in the table.
// The corpus holds a stream in each model's own format, so that every model
// outputs several lines or blocks spread over many calls: equal empty
// outputs would prove nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/CollectingFilter.h"
#include "engine/StreamCorpus.h"

namespace {

using Outputs = std::vector<CollectingFilter::Output>;

const std::vector<StreamCorpus::Stream>& Corpus() {
  static const std::vector<StreamCorpus::Stream> streams = [] {
    auto all = StreamCorpus::Generated();
    for (auto& s : StreamCorpus::Captures(std::string(POS_SHARED_DATA) + "/escpos")) {
      all.push_back(std::move(s));
    }
    return all;
  }();
  return streams;
}

// Feeds `bytes` to a fresh filter in chunks whose sizes `next_chunk` picks.
template <typename NextChunk>
Outputs Feed(PosType type, const std::string& bytes, NextChunk next_chunk) {
  CollectingFilter f;
  f.Init();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t pos = 0;
  for (unsigned calls = 1; pos < bytes.size(); ++calls) {
    const size_t n = std::min(next_chunk(), bytes.size() - pos);
    f.Process(type, data + pos, static_cast<unsigned int>(n));
    pos += n;
    // Checking the whole buffer costs 5 KiB of reads: every 64th call will do.
    if (calls % 64 == 0 || pos == bytes.size()) {
      EXPECT_TRUE(f.BufferConsistent()) << "after byte " << pos;
    }
  }
  return f.outputs();
}

class ChunkingProperty : public ::testing::TestWithParam<int> {};

TEST_P(ChunkingProperty, SameOutputForAnyChunking) {
  const PosType type = static_cast<PosType>(GetParam());
  size_t most = 0;
  for (const auto& stream : Corpus()) {
    SCOPED_TRACE(stream.name);
    const Outputs whole = Feed(type, stream.bytes, [&] { return stream.bytes.size(); });
    most = std::max(most, whole.size());
    const Outputs bytewise = Feed(type, stream.bytes, [] { return size_t{1}; });
    ASSERT_EQ(bytewise, whole);
    for (unsigned seed : {1u, 2u, 3u}) {
      std::mt19937 rng(seed * 7919 + static_cast<unsigned>(GetParam() + 1));
      const Outputs random = Feed(type, stream.bytes, [&] { return size_t{1} + rng() % 97; });
      ASSERT_EQ(random, whole) << "seed " << seed;
    }
  }
  EXPECT_GE(most, 2u) << "no stream of the corpus makes this model output more than one "
                         "line or block";
}

INSTANTIATE_TEST_SUITE_P(AllModels, ChunkingProperty, ::testing::Range(-1, CFilter::kPosTypeCount + 1),
                         [](const auto& p) {
                           const int model = p.param;
                           return model < 0 ? std::string("minus1") : "type" + std::to_string(model);
                         });

}  // namespace
