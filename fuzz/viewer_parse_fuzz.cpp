// Any bytes through the journal parser's block splitter and XML document,
// fed in chunks the input chooses. Property: the transactions reported are
// exactly those of a second splitter written step by step from the block
// rules, byte by byte, which hands each block it completes to LoadXml and
// ProcessNode itself.
// Input: two bytes seeding the chunk sizes, then the source bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CPatStr.h"
#include "viewer/ParserProbe.h"

namespace {

constexpr size_t kMaxInput = 1 << 16;

class ReferenceSplitter {
 public:
  explicit ReferenceSplitter(ParserProbe& parser) : parser_(parser) {
    Init(journalOpen_, "<Journal>");
    Init(journalClose_, "</Journal>");
    Init(blockOpen_, "<TransactionBlock>");
    Init(blockClose_, "</TransactionBlock>");
  }

  void Step(unsigned char b) {
    if (journalOpen_.Step(b)) return Start("<Journal>");
    if (blockOpen_.Step(b)) return Start("<TransactionBlock>");
    if (!inBlock_) return;
    buffer_.push_back(static_cast<char>(b));
    if (blockClose_.Step(b)) return End("TransactionBlock");
    if (journalClose_.Step(b)) return End("Journal/JournalEntry");
  }

 private:
  static void Init(CPatStr& matcher, std::string_view tag) {
    matcher.Init(tag.data(), static_cast<int>(tag.size()));
  }
  void Start(const char* tag) {
    buffer_ = tag;
    inBlock_ = true;
  }
  void End(const char* query) {
    parser_.LoadXml(std::string(CPOSItouchParser::kDeclaration) + buffer_);
    parser_.ProcessNode(query);
    buffer_.clear();
    inBlock_ = false;
  }

  ParserProbe& parser_;
  CPatStr journalOpen_, journalClose_, blockOpen_, blockClose_;
  std::string buffer_;
  bool inBlock_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  std::minstd_rand chunks(static_cast<unsigned>(data[0]) << 8 | data[1]);
  const std::string_view source(reinterpret_cast<const char*>(data + 2), size - 2);

  ParserProbe parser;
  for (size_t pos = 0; pos < source.size();) {
    const size_t length = std::min<size_t>(chunks() % 64 + 1, source.size() - pos);
    parser.Feed(source.substr(pos, length));
    pos += length;
  }

  ParserProbe reference;
  ReferenceSplitter splitter(reference);
  for (const char b : source) splitter.Step(static_cast<unsigned char>(b));

  if (parser.seen != reference.seen) abort();
  return 0;
}
