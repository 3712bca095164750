// FeedCase is one row of the feed tests' tables: a model, the streams fed to
// a fresh filter (each after Init, as from one file to the next) and the
// lines it must output, written out byte for byte.
//
// ExpectFeedCase feeds every stream whole, one byte per Process call, and
// (for short streams) split in two at every position, and expects the same
// lines each time, so a state that a feed carries across calls is covered.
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
  int type;
  std::vector<std::string> streams;
  std::vector<std::string> lines;
  // Sets the filter's m_dosToWindows before the streams.
  bool dosToWindows = false;
};

// gtest prints a case by its name.
inline void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

// Byte strings with embedded NULs: "A\0B"_b.
inline std::string operator""_b(const char* text, size_t length) {
  return std::string(text, length);
}

// Control bytes, for building the tables' streams.
namespace feedbytes {
inline const std::string kNul(1, '\0');
inline const std::string kStx = "\x02";
inline const std::string kEtx = "\x03";
inline const std::string kAck = "\x06";
inline const std::string kEsc = "\x1B";
inline const std::string kGs = "\x1D";
}  // namespace feedbytes

namespace feedcase {

// Streams up to this size are also split at every position.
inline constexpr size_t kSplitLimit = 256;

// Feeds `c` with each stream handed over in pieces that `cuts` gives as
// piece ends (the last piece runs to the stream's end).
template <typename Cuts>
std::vector<std::string> Run(const FeedCase& c, Cuts cuts) {
  CollectingFilter filter;
  filter.m_dosToWindows = c.dosToWindows;
  for (const std::string& stream : c.streams) {
    filter.Init();
    const auto* data = reinterpret_cast<const unsigned char*>(stream.data());
    size_t begin = 0;
    for (size_t end : cuts(stream.size())) {
      filter.Process(static_cast<PosType>(c.type), data + begin,
                     static_cast<unsigned int>(end - begin));
      begin = end;
    }
    filter.Process(static_cast<PosType>(c.type), data + begin,
                   static_cast<unsigned int>(stream.size() - begin));
  }
  return filter.Lines();
}

}  // namespace feedcase

inline void ExpectFeedCase(const FeedCase& c) {
  using Cuts = std::vector<size_t>;
  EXPECT_EQ(feedcase::Run(c, [](size_t) { return Cuts{}; }), c.lines) << "whole";
  EXPECT_EQ(feedcase::Run(c,
                          [](size_t size) {
                            Cuts cuts;
                            for (size_t i = 1; i < size; ++i) cuts.push_back(i);
                            return cuts;
                          }),
            c.lines)
      << "byte by byte";
  size_t longest = 0;
  for (const std::string& s : c.streams) longest = std::max(longest, s.size());
  if (longest > feedcase::kSplitLimit) return;
  for (size_t at = 1; at < longest; ++at) {
    EXPECT_EQ(feedcase::Run(c, [at](size_t size) { return at < size ? Cuts{at} : Cuts{}; }),
              c.lines)
        << "split at " << at;
  }
}

inline std::string FeedCaseName(const ::testing::TestParamInfo<FeedCase>& info) {
  return "pt" + std::to_string(info.param.type) + "_" + info.param.name;
}

#endif  // POSBRIDGE_ENGINE_FEEDCASE_H_
