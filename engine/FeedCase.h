// FeedCase is one row of a feed test table: a model, the bytes of a small
// stream and the lines that model must output, byte for byte. ExpectFeedCase
// runs the stream through a fresh filter twice, as one chunk and one byte
// per call, so every rule is also checked across call boundaries.
#ifndef POSBRIDGE_ENGINE_FEEDCASE_H_
#define POSBRIDGE_ENGINE_FEEDCASE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/CollectingFilter.h"

struct FeedCase {
  const char* name;
  int model;
  std::string input;
  std::vector<std::string> lines;
  bool dosToWindows = false;
};

// gtest shows a case by its name.
inline void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

// Control bytes, for building the tables' streams.
namespace feedbytes {
inline const std::string kNul(1, '\0');
inline const std::string kStx = "\x02";
inline const std::string kEtx = "\x03";
inline const std::string kAck = "\x06";
inline const std::string kEsc = "\x1B";
inline const std::string kGs = "\x1D";
}  // namespace feedbytes

inline std::vector<std::string> RunFeed(const FeedCase& c, size_t chunk) {
  CollectingFilter filter;
  filter.m_dosToWindows = c.dosToWindows;
  filter.Init();
  const auto* data = reinterpret_cast<const unsigned char*>(c.input.data());
  for (size_t pos = 0; pos < c.input.size(); pos += chunk) {
    const size_t n = std::min(chunk, c.input.size() - pos);
    filter.Process(static_cast<PosType>(c.model), data + pos, static_cast<unsigned int>(n));
  }
  return filter.Lines();
}

inline void ExpectFeedCase(const FeedCase& c) {
  EXPECT_EQ(RunFeed(c, c.input.size() + 1), c.lines) << "as one chunk";
  EXPECT_EQ(RunFeed(c, 1), c.lines) << "one byte per call";
}

// Test names: the model and the case name.
inline std::string FeedCaseName(const ::testing::TestParamInfo<FeedCase>& info) {
  return "type" + std::to_string(info.param.model) + "_" + info.param.name;
}

#endif  // POSBRIDGE_ENGINE_FEEDCASE_H_
