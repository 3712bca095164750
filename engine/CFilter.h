// CFilter turns the raw byte stream of a point-of-sale register into
// receipt text lines.
//
// One object serves all 46 register models (PosType 0..45): Process() hands
// each chunk to the feed of the chosen model, and every feed keeps its own
// members, so the model may change between calls. Lines are assembled in one
// 5120-byte buffer shared by all feeds and leave the object only through the
// two pure virtual output operations, which a host implements; the text is
// lent for the duration of the call.
//
// Life cycle: construct once, Init() before every stream, then any number of
// Process() calls. Init() resets the feeds and rebuilds every matcher but
// keeps m_dosToWindows, the event names, the receipt totals and the pending
// fiscal frame, so a receipt and a frame can run on into the next stream.
//
// Any byte sequence, any model number and any chunking are accepted; the
// engine reports no errors and never reads or writes outside its buffers.
// One object is used from one thread.
#ifndef POSBRIDGE_ENGINE_CFILTER_H_
#define POSBRIDGE_ENGINE_CFILTER_H_

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/CPatStr.h"
#include "fiscal/ReceiptState.h"

// A register model number; values outside 0..45 are handled as 0.
using PosType = std::int8_t;

class CFilter {
 public:
  // Number of text bytes the line buffer holds; a longer line wraps.
  static constexpr int kLineSize = 5120;
  // Number of register models in the model table.
  static constexpr int kPosTypeCount = 46;

  CFilter();

  CFilter(const CFilter&) = delete;
  CFilter& operator=(const CFilter&) = delete;

  // Receives one finished, non-empty line.
  virtual void OutputLine(const std::string& line) = 0;
  // Receives a block of text; text[length] is NUL.
  virtual void OutputText(const char* text, int length) = 0;
  virtual ~CFilter();

  // Prepares the object for a new stream.
  void Init();

  // Hands `count` bytes at `data` to the feed of model `type`.
  void Process(PosType type, const unsigned char* data, unsigned int count);

  // Appends the 46 model names to `names`, in PosType order.
  static void GetSupportedPos(std::deque<std::string>& names);

  // Converts lines from the OEM to the ANSI code page in EmitLine. Written
  // by the host only.
  bool m_dosToWindows = false;

 protected:
  // ---- Line operations shared by every feed ----

  // Stores c with the common control-byte handling: NUL is ignored, BEL
  // clears the line, CR and LF end it. True when c was not stored as text.
  bool AddChar(unsigned char c, bool oemToAnsi) {
    if (c > kLastSpecial || !IsSpecial(c)) {
      StoreByte(c);
      ++m_lineLength;
      return false;
    }
    return AddSpecialChar(c, oemToAnsi);
  }
  // Stores c; the terminator ends the line. True when c was the terminator.
  bool AddCharUntil(unsigned char c, unsigned char terminator, bool oemToAnsi,
                    bool trim);
  // Removes trailing blanks (0x20 only), and leading ones when `both`.
  void TrimLine(bool both);
  // Trims, converts when m_dosToWindows, and outputs a non-empty line.
  void EmitLine(std::string line);
  // Empties the line: length 0, every byte NUL.
  void ClearLine();
  // Steps matcher with c; on a match cuts the pattern's length off the line.
  bool StripMatch(CPatStr& matcher, unsigned char c);

  // The first step of a feed's own storing: wrap at kLineSize, then store c
  // at m_lineLength (the length itself is not advanced). Every text byte
  // enters m_line through here, so that ClearLine knows how far to clear.
  void StoreByte(unsigned char c) {
    if (m_lineLength >= kLineSize) m_lineLength = 0;
    m_line[m_lineLength] = static_cast<char>(c);
    if (m_lineLength >= m_lineHigh) m_lineHigh = m_lineLength + 1;
  }

  // True when no text byte lies at or beyond the clearing mark.
  bool LineBufferConsistent() const;

  // The text of the line: the bytes before its first NUL.
  std::string LineText() const;

  // ---- Feeds ----
  using Feed = void (CFilter::*)(const unsigned char* data, unsigned int count);

  // The models without a feed of their own: AddChar per byte, without and
  // with OEM-to-ANSI conversion.
  void FeedPlain(const unsigned char* data, unsigned int count);
  void FeedOemToAnsi(const unsigned char* data, unsigned int count);

  // The feeds of the register models, one per model with a feed of its own.
  void FeedPosType2(const unsigned char* data, unsigned int count);
  void FeedPosType3(const unsigned char* data, unsigned int count);
  void FeedPosType4(const unsigned char* data, unsigned int count);
  void FeedPosType5(const unsigned char* data, unsigned int count);
  void FeedPosType6(const unsigned char* data, unsigned int count);
  void FeedPosType7(const unsigned char* data, unsigned int count);
  void FeedPosType8(const unsigned char* data, unsigned int count);
  void FeedPosType9(const unsigned char* data, unsigned int count);
  void FeedPosType11(const unsigned char* data, unsigned int count);
  void FeedPosType12(const unsigned char* data, unsigned int count);
  void FeedPosType13(const unsigned char* data, unsigned int count);
  void FeedPosType14(const unsigned char* data, unsigned int count);
  void FeedPosType15(const unsigned char* data, unsigned int count);
  void FeedPosType16(const unsigned char* data, unsigned int count);
  void FeedPosType17(const unsigned char* data, unsigned int count);
  void FeedPosType18(const unsigned char* data, unsigned int count);
  void FeedPosType19(const unsigned char* data, unsigned int count);
  void FeedPosType20(const unsigned char* data, unsigned int count);
  void FeedPosType21(const unsigned char* data, unsigned int count);
  void FeedPosType22(const unsigned char* data, unsigned int count);
  void FeedPosType24(const unsigned char* data, unsigned int count);
  void FeedPosType25(const unsigned char* data, unsigned int count);
  void FeedPosType26(const unsigned char* data, unsigned int count);
  void FeedPosType27(const unsigned char* data, unsigned int count);
  void FeedPosType28(const unsigned char* data, unsigned int count);
  void FeedPosType29(const unsigned char* data, unsigned int count);
  void FeedPosType30(const unsigned char* data, unsigned int count);
  void FeedPosType31(const unsigned char* data, unsigned int count);
  void FeedPosType32(const unsigned char* data, unsigned int count);
  void FeedPosType33(const unsigned char* data, unsigned int count);
  void FeedPosType34(const unsigned char* data, unsigned int count);
  void FeedPosType35(const unsigned char* data, unsigned int count);
  void FeedPosType36(const unsigned char* data, unsigned int count);
  void FeedPosType37(const unsigned char* data, unsigned int count);
  void FeedPosType39(const unsigned char* data, unsigned int count);
  void FeedPosType40(const unsigned char* data, unsigned int count);
  void FeedPosType41(const unsigned char* data, unsigned int count);
  void FeedPosType42(const unsigned char* data, unsigned int count);
  void FeedPosType43(const unsigned char* data, unsigned int count);
  void FeedPosType44(const unsigned char* data, unsigned int count);
  void FeedPosType45(const unsigned char* data, unsigned int count);

  // ---- Members, in the order the engine lays them out ----

  char m_line[kLineSize + 1];
  int m_lineLength = 0;
  // Bytes from here to the end of m_line are all NUL (kept by StoreByte).
  int m_lineHigh = 0;

  // PosType 8 feed members.

  // PosType 7 feed members.

  // PosType 6 feed members.

  // PosType 5 feed members.

  // PosType 3 feed matchers.

  // PosType 2 feed matchers.

  // PosType 4 feed members.

  // PosType 3 feed members.

  // PosType 2 feed members.

  // Event code text to event name, for the PosType 9 feed.
  std::map<std::string, std::string> m_eventNames;
  // Field accumulator of the PosType 9 record splitter.
  std::string m_field;

  // PosType 12 feed members.

  // PosType 13 feed members.

  // PosType 14 feed members.

  // PosType 15 feed members.

  // PosType 16 feed members.

  // PosType 18 feed members.

  // PosType 19 feed members.

  // PosType 20 feed members.

  // PosType 29 feed members.

  // PosType 21 feed members.

  // PosType 22 feed members.

  // PosType 24 feed members.

  // PosType 25 feed members.

  // Flag shared by the PosType 25 and 26 feeds.
  bool m_etxArmed = false;

  // PosType 26 feed members.

  // PosType 27 feed members.

  // The last total that the PosType 28 feed output.
  std::string m_lastTotal;

  // PosType 30 feed members.

  // PosType 31 feed members.

  // PosType 32 feed members.

  // PosType 33 feed members.

  // PosType 34 feed members.

  // PosType 35 feed members.

  // PosType 41 feed members.

  // Receipt totals of the fiscal packet decoder, kept across packets.
  ReceiptState m_receipt;
  // PosType 36 bytes that do not yet form a complete frame.
  std::vector<unsigned char> m_frame;

  // PosType 37 feed members.

  // PosType 39 feed members.

  // PosType 40 feed members.

  // PosType 45 feed members.

  // PosType 11 feed members.

 private:
  // The bytes AddChar does not simply store: NUL, BEL, LF, CR.
  static constexpr unsigned char kLastSpecial = 0x0D;
  static constexpr bool IsSpecial(unsigned char c) {
    return c == 0x00 || c == 0x07 || c == 0x0A || c == 0x0D;
  }
  bool AddSpecialChar(unsigned char c, bool oemToAnsi);

  struct PosTypeRow {
    const char* name;
    Feed feed;
  };
  // Names and feeds of the 46 models, indexed by PosType.
  static const PosTypeRow kPosTypeTable[kPosTypeCount];
};

#endif  // POSBRIDGE_ENGINE_CFILTER_H_
