// CollectingFilter is a CFilter that keeps what it outputs, in order, for
// tests, benchmarks and the fuzz target: each line and each block becomes one
// Output record.
#ifndef POSBRIDGE_ENGINE_COLLECTINGFILTER_H_
#define POSBRIDGE_ENGINE_COLLECTINGFILTER_H_

#include <ostream>
#include <string>
#include <vector>

#include "engine/CFilter.h"

class CollectingFilter : public CFilter {
 public:
  struct Output {
    bool block;        // true for OutputText, false for OutputLine
    std::string text;  // the bytes as lent by the engine

    bool operator==(const Output&) const = default;
  };

  void OutputLine(const std::string& line) override;
  void OutputText(const char* text, int length) override;

  // Hands all of `bytes` to the feed of model `type` in one Process call.
  void Feed(PosType type, const std::string& bytes);

  const std::vector<Output>& outputs() const { return outputs_; }
  // The texts of the output lines alone, in order.
  std::vector<std::string> Lines() const;
  void ClearOutputs() { outputs_.clear(); }
  // The line buffer's own bookkeeping holds (every text byte stored where
  // ClearLine will clear it).
  bool BufferConsistent() const { return LineBufferConsistent(); }

 private:
  std::vector<Output> outputs_;
};

// Test failures show an output as its kind and text.
inline void PrintTo(const CollectingFilter::Output& out, std::ostream* os) {
  *os << (out.block ? "block \"" : "line \"") << out.text << '"';
}

#endif  // POSBRIDGE_ENGINE_COLLECTINGFILTER_H_
