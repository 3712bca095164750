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

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ByteSet.h"
#include "engine/CPatStr.h"
#include "engine/MatcherGroup.h"
#include "engine/RunBytes.h"
#include "fiscal/ReceiptState.h"

// A register model number; values outside 0..45 are handled as 0.
using PosType = std::int8_t;

class CFilter {
 public:
  // Number of text bytes the line buffer holds; a longer line wraps.
  static constexpr int kLineSize = 5120;
  // Number of register models in the model table.
  static constexpr int kPosTypeCount = 46;
  // The bytes AddChar stores as text: all but NUL, BEL, LF and CR.
  static constexpr ByteSet kAddCharText = ByteSet::AllBut({0x00, 0x07, 0x0A, 0x0D});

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
    if (c == 0x00) return true;
    return AddSpecialChar(c, oemToAnsi);
  }
  // A run of AddChar: text appended, NUL dropped, BEL, LF and CR left.
  static constexpr RunBytes kAddCharRun{kAddCharText, {0x00}};
  // Stores c; the terminator ends the line. True when c was the terminator.
  bool AddCharUntil(unsigned char c, unsigned char terminator, bool oemToAnsi, bool trim) {
    if (c != terminator) {
      StoreByte(c);
      ++m_lineLength;
      return false;
    }
    EndLineAtTerminator(oemToAnsi, trim);
    return true;
  }
  // Removes trailing blanks (0x20 only), and leading ones when `both`.
  void TrimLine(bool both);
  // Trims, converts when m_dosToWindows, and outputs a non-empty line.
  void EmitLine(std::string line);
  // EmitLine without a string of the caller's: the line is copied into a
  // buffer the object keeps (m_emitted) and lent to OutputLine from there.
  void EmitText(std::string_view text);
  // EmitText of `text` converted from OEM to ANSI when `oemToAnsi` (the
  // copy is converted, not the text).
  void EmitText(std::string_view text, bool oemToAnsi);
  // EmitText of the pieces joined.
  void EmitPieces(std::initializer_list<std::string_view> pieces);
  // Empties the line: length 0, every byte NUL.
  void ClearLine();
  // Steps matcher with c; on a match cuts the pattern's length off the line.
  bool StripMatch(CPatStr& matcher, unsigned char c);

  // The first step of a feed's own storing: wrap at kLineSize, then store c
  // at m_lineLength (the length itself is not advanced). Every text byte
  // enters m_line through here, so that ClearLine knows how far to clear;
  // code that writes m_line otherwise must raise m_lineHigh itself.
  void StoreByte(unsigned char c) {
    if (m_lineLength >= kLineSize) m_lineLength = 0;
    m_line[m_lineLength] = static_cast<char>(c);
    if (m_lineLength >= m_lineHigh) m_lineHigh = m_lineLength + 1;
    if (c == 0) m_lineHasNul = true;
  }

  // The text of a line whose end the caller has marked with a NUL at `end`
  // (at most m_lineLength): the bytes before the first NUL, without the
  // trailing blanks. The length is known without a search unless a NUL was
  // stored in the line.
  std::string_view TrimmedTextTo(int end) const {
    std::string_view text = TextTo(end);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
  }
  // The same text with its trailing blanks.
  std::string_view TextTo(int end) const {
    return {m_line, m_lineHasNul ? std::strlen(m_line) : static_cast<size_t>(end)};
  }

  // True when no text byte lies at or beyond the clearing mark, and no NUL
  // before m_lineLength unless m_lineHasNul says there may be one.
  bool LineBufferConsistent() const;

  // The text of the line: the bytes before its first NUL.
  std::string LineText() const;
  std::string_view LineView() const { return {m_line, std::strlen(m_line)}; }

  // ---- Runs: the common bytes of a feed, many at a time ----
  //
  // A feed hands the bytes that, in its current state, only extend the line
  // (or are only dropped) to these loops, which keep the line's length in a
  // register; any other byte goes through the feed's own per-byte steps.
  // Each returns the index of the first byte it did not take. With
  // reference stepping on (tests), FeedSteps offers no byte to a run and
  // SkipRun takes nothing, so every byte goes through the per-byte steps.

  // Takes the bytes from data[i] on while `run` appends, drops or clears
  // with them. Appending stores map(c) as AppendByte stores c (a map never
  // gives NUL for another byte); clearing is ClearLine. With a `stopAt`
  // below kLineSize, for a line shorter than that, the run stops before
  // appending when the line is stopAt bytes long.
  struct AsIs {
    unsigned char operator()(unsigned char c) const { return c; }
  };
  template <class Map = AsIs>
  unsigned int AppendRun(const RunBytes& run, const unsigned char* data, unsigned int i,
                         unsigned int count, int stopAt = kLineSize, Map map = {}) {
    // Nothing to take (as after a line end, at the LF of CR LF): no set-up.
    if (i == count || run.Of(data[i]) == RunBytes::kStop) return i;
    const unsigned char* p = data + i;
    const unsigned char* const end = data + count;
    // Pointers and locals: a store into m_line may alias the members, which
    // would then be reloaded after every byte. The line is filled up to
    // `limit`; there it wraps, or the run stops at stopAt.
    int limit = m_lineLength < stopAt ? stopAt : kLineSize;
    char* out = m_line + m_lineLength;
    char* outEnd = m_line + limit;
    // The end of the bytes that may be other than NUL (the clearing mark),
    // and whether a clearing byte emptied the line: then the bytes from the
    // line's end to the mark are cleared once, when the run ends.
    char* high = m_line + m_lineHigh;
    bool cleared = false;
    while (p != end) {
      // As many bytes as the line has room for: each moves `out` on by one
      // at most.
      const unsigned char* const stretchEnd = p + std::min(end - p, outEnd - out);
      p = run.Mix() == RunBytes::Mixing::kOften ? AppendMixed(run, p, stretchEnd, out, map)
                                                 : AppendStretch(run, p, stretchEnd, out, map);
      if (p == end) break;
      const RunBytes::Action action = run.Of(*p);
      if (action == RunBytes::kStop) break;
      if (action == RunBytes::kClear) {
        high = std::max(high, out);
        out = m_line;
        limit = stopAt;
        outEnd = m_line + limit;
        cleared = true;
        ++p;
        continue;
      }
      // Room left (bytes were dropped): the next stretch.
      if (out != outEnd) continue;
      // The line is full.
      if (action == RunBytes::kDrop) {
        ++p;
        continue;
      }
      // It stops here, or wraps and restarts at 0, keeping what it held.
      if (limit != kLineSize) break;
      out = m_line;
      high = m_line + kLineSize;
      cleared = false;
    }
    high = std::max(high, out);
    if (cleared) {
      std::memset(out, 0, static_cast<size_t>(high - out));
      high = out;
    }
    m_lineLength = static_cast<int>(out - m_line);
    m_lineHigh = static_cast<int>(high - m_line);
    if (run.Of(0) == RunBytes::kAppend) {
      m_lineHasNul = true;
    } else if (cleared) {
      m_lineHasNul = false;
    }
    return static_cast<unsigned int>(p - data);
  }
  // The appended and dropped bytes from p up to `end` (for which the line
  // has room) at `out`; returns where they stop. Appended bytes, the common
  // case, are taken in a loop of their own.
  template <class Map>
  static const unsigned char* AppendStretch(const RunBytes& run, const unsigned char* p,
                                            const unsigned char* end, char*& out, Map map) {
    while (p != end) {
      while (p != end && run.Of(*p) == RunBytes::kAppend) *out++ = static_cast<char>(map(*p++));
      if (p == end || run.Of(*p) != RunBytes::kDrop) break;
      ++p;
    }
    return p;
  }
  // The same for bytes that alternate often, without a branch per byte:
  // every byte is written where the next appended byte goes and the line's
  // end moves on for an appended one only; what that place held before is
  // put back at the end.
  template <class Map>
  static const unsigned char* AppendMixed(const RunBytes& run, const unsigned char* p,
                                          const unsigned char* end, char*& out, Map map) {
    char kept = *out;
    for (; p != end; ++p) {
      const RunBytes::Action action = run.Of(*p);
      if (action > RunBytes::kAppend) break;
      *out = static_cast<char>(map(*p));
      out += action;
      const char next = *out;
      kept = action == RunBytes::kAppend ? next : kept;
    }
    *out = kept;
    return p;
  }
  // Passes over the bytes from data[i] on while `skipped` holds them.
  static unsigned int SkipRun(const ByteSet& skipped, const unsigned char* data, unsigned int i,
                              unsigned int count) {
    if (s_referenceStepping) return i;
    while (i < count && skipped.Has(data[i])) ++i;
    return i;
  }

 public:
  // For tests: when on, no feed takes a shortcut over its common bytes
  // (runs, skipped matcher steps); every byte goes through the per-byte
  // steps, so the output can be compared with the fast paths'.
  static void UseReferenceStepping(bool on) { s_referenceStepping = on; }
  static bool ReferenceStepping() { return s_referenceStepping; }

 protected:

  // ---- Feeds ----
  using Feed = void (CFilter::*)(const unsigned char* data, unsigned int count);

  // The models without a feed of their own: AddChar per byte, without and
  // with OEM-to-ANSI conversion.
  void FeedPlain(const unsigned char* data, unsigned int count);
  void FeedOemToAnsi(const unsigned char* data, unsigned int count);
  // Calls with fewer bytes than this take them one by one, not as runs:
  // setting a run up costs more than it saves on a few bytes.
  static constexpr unsigned int kShortCall = 8;
  // Whether a feed call of `count` bytes takes runs at all.
  static bool TakesRuns(unsigned int count) { return count >= kShortCall && !s_referenceStepping; }

  // The frame of a feed: `step(i)` carries out the feed's per-byte steps on
  // data[i] (and may move i on over bytes it passes over); `run(i)` takes
  // what it can as a run from data[i] on and returns the index of the
  // first byte it did not take. A short call goes through `step` alone; a
  // longer one offers each position to `run` first. The longer calls' loop
  // is kept out of line, so that the short calls (the designer's one byte
  // at a time) pay for no more than their own steps.
  template <class Step, class Run>
  void FeedSteps(unsigned int count, Step step, Run run) {
    // Marked unlikely for the code's layout: a long call is taken once for
    // many bytes, a short one once for each.
    if (TakesRuns(count)) [[unlikely]] {
      FeedStepsAndRuns(count, step, run);
      return;
    }
    for (unsigned int i = 0; i < count; ++i) step(i);
  }
  template <class Step, class Run>
  [[gnu::noinline]] static void FeedStepsAndRuns(unsigned int count, Step step, Run run) {
    for (unsigned int i = 0; i < count; ++i) {
      i = run(i);
      if (i == count) break;
      step(i);
    }
  }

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

  // Splits `record` at every `separator` into `fields` (emptied first); each
  // field's bytes 0x94 become '"'. The strings of `fields` are reused.
  void SplitFields(std::string_view record, char separator, std::vector<std::string>& fields);
  // Outputs the lines of one Cash event-log record, the text of m_line.
  void OutputCashRecord(std::vector<std::string>& fields);

  // Steps shared by the switched and ETX-ended feeds (21, 24..27), which
  // store their bytes themselves and end their lines with EndOwnLine.
  // After a stored byte of the PosType 25 and 26 feeds: a matched code
  // clears the line and arms the ETX end; an ETX while armed ends the
  // record; any other byte is counted.
  void EndEtxRecordStep(unsigned char c, bool codeMatched);

  // Decodes one fiscal-register frame (STX through the two characters after
  // ETX) into TransactionBlock text; keeps the receipt state in m_receipt.
  std::string DecodeFiskPacket(const char* packet, int length);
  // The same text into `block`, whose room is reused.
  void DecodeFiskPacketInto(const char* packet, int length, std::string& block);

  // ---- Matcher groups (engine/MatcherGroup.h) ----
  //
  // The matchers of each feed that passes over bytes which cannot start
  // any of them, in the order the feed steps them, with their start bytes.
  // A feed makes its groups at every call; each is defined beside the feed.
  MatcherGroup Pt2Matchers();
  MatcherGroup Pt3Matchers();
  MatcherGroup Pt5Cuts();
  MatcherGroup Pt6Matchers();
  MatcherGroup Pt8Matchers();
  MatcherGroup Pt11Matchers();
  MatcherGroup Pt12Matchers();
  MatcherGroup Pt14Cuts();
  MatcherGroup Pt15Clearing();
  MatcherGroup Pt16Cuts();
  MatcherGroup Pt18Clearing();
  MatcherGroup Pt19Clearing();
  MatcherGroup Pt19Cuts();
  MatcherGroup Pt21Matchers();
  MatcherGroup Pt22Cuts();
  MatcherGroup Pt25Codes();
  MatcherGroup Pt26Codes();
  MatcherGroup Pt27Switches();
  MatcherGroup Pt29Cuts();
  MatcherGroup Pt30Cuts();
  MatcherGroup Pt32Cuts();
  MatcherGroup Pt33Matchers();
  MatcherGroup Pt34Matchers();
  MatcherGroup Pt35Matchers();
  MatcherGroup Pt39Matchers();
  MatcherGroup Pt40Matchers();
  MatcherGroup Pt41Matchers();

  // ---- Members, in the order the engine lays them out ----

  char m_line[kLineSize + 1];
  int m_lineLength = 0;
  // Bytes from here to the end of m_line are all NUL (kept by StoreByte).
  int m_lineHigh = 0;
  // False when no byte before m_lineLength is NUL, so the text of a line
  // ended at m_lineLength is m_lineLength bytes long. Set by StoreByte (and
  // runs) on a stored NUL; cleared by ClearLine and TrimLine.
  bool m_lineHasNul = false;

  // PosType 8 feed members.
  bool m_pt8SkipToEol = false;  // drop up to the LF
  bool m_pt8Started = false;    // a '$' opened the line
  CPatStr m_pt8Skip;
  CPatStr m_pt8EscBangBang;
  CPatStr m_pt8EscBang1;
  CPatStr m_pt8EscD;
  CPatStr m_pt8EscStar;

  // PosType 7 feed members.
  unsigned char m_pt7Previous = 0;  // the byte before the current one

  // PosType 6 feed members.
  CPatStr m_pt6Arm;
  bool m_pt6Armed = false;  // the next line end gets the prefix
  CPatStr m_pt6Start;
  CPatStr m_pt6Stop;
  bool m_pt6Collecting = false;  // between start and stop
  CPatStr m_pt6EscBang;
  CPatStr m_pt6EscD;

  // Puts the armed prefix before the trimmed pending line.
  void PrefixPt6Line();

  // PosType 5 feed members.
  CPatStr m_pt5EscV;
  CPatStr m_pt5EscI;
  CPatStr m_pt5EscBang;
  CPatStr m_pt5EscPct1;
  CPatStr m_pt5EscDollar;
  CPatStr m_pt5EscStar;
  CPatStr m_pt5Swemq;
  bool m_pt5SkipToEol = false;  // from CAN to the line end

  // PosType 3 feed matchers.
  CPatStr m_pt3Off;
  CPatStr m_pt3On;

  // PosType 2 feed matchers.
  CPatStr m_pt2Start;
  CPatStr m_pt2EscD1;
  CPatStr m_pt2EscD4;
  CPatStr m_pt2EscM;
  CPatStr m_pt2UserOn;
  CPatStr m_pt2UserOff;

  // PosType 4 feed members.
  int m_pt4TextMode = 0;  // 1 while bytes are stored

  // PosType 3 feed members.
  int m_pt3Collecting = 0;  // 1 while bytes are collected

  // PosType 2 feed members.
  int m_pt2Collecting = 0;  // 1 while a line is collected
  int m_pt2MapStart = 0;    // where the register's own letters begin
  int m_pt2MapEnd = 0;      // and where they end

  // Ends a line that a feed stored itself, once the feed has put a NUL where
  // the line ends: the text of m_line is converted from OEM to ANSI when
  // asked and passed to EmitLine when m_lineLength is not 0; then the line
  // is cleared, without trimming first (engine/OwnLine.cpp).
  void EndOwnLineUntrimmed(bool oemToAnsi);
  // Stores c as the next byte of such a line; when `endsLine`, c is
  // replaced by NUL and the line ends as EndOwnLineUntrimmed. True when it ended.
  bool StoreOwnByte(unsigned char c, bool endsLine, bool oemToAnsi);

  // Event code text to event name, for the PosType 9 feed.
  std::map<std::string, std::string> m_eventNames;

  // PosType 12 feed members.
  bool m_pt12InRecord = false;  // between record start and end
  CPatStr m_pt12RecordStart;
  CPatStr m_pt12RecordEnd;

  // PosType 13 feed members.
  int m_pt13ColonCount = 0;  // ':' consumed in the record, at most 4

  // PosType 14 feed members.
  CPatStr m_pt14EscBang;
  CPatStr m_pt14EscI;

  // The steps that the escape-filtered line feeds (PosTypes 14..19, 22)
  // share; each passes the rules in which it differs
  // (engine/EscapeFilteredFeeds.cpp).
  struct EscapeFilterRules;
  void FeedEscapeFiltered(const EscapeFilterRules& rules, const MatcherGroup& clearing,
                          const MatcherGroup& cuts, const unsigned char* data,
                          unsigned int count);

  // PosType 15 feed members.
  CPatStr m_pt15EscBang;
  CPatStr m_pt15EscU;
  CPatStr m_pt15EscV;
  CPatStr m_pt15EscI;

  // PosType 16 feed members.
  CPatStr m_pt16EscBangParen;
  CPatStr m_pt16EscBang1;
  CPatStr m_pt16GsR1;
  CPatStr m_pt16EscP;
  CPatStr m_pt16EscR;
  CPatStr m_pt16EscD;
  CPatStr m_pt16GsV1;

  // PosType 18 feed members.
  CPatStr m_pt18EscV;
  CPatStr m_pt18EscBang;
  CPatStr m_pt18EscE;
  CPatStr m_pt18EscM;
  CPatStr m_pt18EscR;

  // PosType 19 feed members.
  CPatStr m_pt19EscC0;
  CPatStr m_pt19EscBang;
  CPatStr m_pt19GsB;

  // PosType 20 feed members.
  unsigned char m_pt20Previous = 0;  // the last byte AddChar appended

  // PosType 29 feed members.
  CPatStr m_pt29EscBang;   // ESC !
  CPatStr m_pt29EscR;      // ESC r
  CPatStr m_pt29NulEsc;    // NUL ESC
  CPatStr m_pt29BangBang;  // ! !

  // PosType 21 feed members.
  CPatStr m_pt21Start;  // ESC E SOH: cut, collection on
  CPatStr m_pt21EscE0;  // ESC E NUL: cut
  CPatStr m_pt21EscT;   // ESC t 0x13: cut
  int m_pt21Collecting = 0;  // 1 from ESC E SOH to the line end or a stop byte

  // PosType 22 feed members.
  CPatStr m_pt22EscBang;
  CPatStr m_pt22GsB;
  CPatStr m_pt22EscR;

  // PosType 24 feed members.
  bool m_pt24Collecting = false;  // false from ESC or FF to the next CR or LF

  // PosType 25 feed members.
  // The code texts that clear the line and arm the ETX end.
  static constexpr size_t kPt25CodeCount = 9;
  CPatStr m_pt25Codes[kPt25CodeCount];

  // Flag shared by the PosType 25 and 26 feeds.
  bool m_etxArmed = false;

  // PosType 26 feed members.
  // The code texts that clear the line and arm the ETX end.
  CPatStr m_pt26Code21;
  CPatStr m_pt26Code30;

  // PosType 27 feed members.
  // The printer commands that switch printing on, or off (ESC p), and
  // clear the line.
  CPatStr m_pt27EscBangParen;
  CPatStr m_pt27EscBang0;
  CPatStr m_pt27EscP;
  CPatStr m_pt27EscV;
  CPatStr m_pt27Esc3Hash;
  bool m_pt27Suppress = false;  // printing is off

  // The last total that the PosType 28 feed output.
  std::string m_lastTotal;

  // ---- Own storing: the steps of the feeds that store bytes themselves
  // instead of going through AddChar (PosTypes 29..31, 33, 34, 37, 39..44).

  // Decides on a finished, trimmed text whether the feed outputs it.
  using LineTest = bool (*)(CFilter& filter, std::string_view text);

  // Ends the line: a NUL at `end`, the text converted from OEM to ANSI in
  // place when `oemToAnsi`, trailing blanks trimmed; the text is output when
  // `keep` accepts it (any non-empty text when `keep` is null); then the line
  // is cleared.
  void EndOwnLine(int end, bool oemToAnsi, LineTest keep);
  // Own storing with CR and LF as the line end: stores c and advances the
  // length, or at CR or LF ends the line instead (EndOwnLine). True when c
  // was stored as text.
  bool StoreUntilEol(unsigned char c, bool oemToAnsi, LineTest keep) {
    StoreByte(c);
    if (c == '\r' || c == '\n') {
      EndOwnLine(m_lineLength, oemToAnsi, keep);
      return false;
    }
    ++m_lineLength;
    return true;
  }
  // Own storing without a line end: stores c and advances the length.
  void AppendByte(unsigned char c) {
    StoreByte(c);
    ++m_lineLength;
  }
  // Takes the last n stored bytes off the line (down to an empty line).
  void CutLineEnd(int n);

  // PosType 30 feed members.
  CPatStr m_pt30GsV0;  // GS V 0

  // PosType 31 feed members.
  bool m_pt31EscSkip = false;  // the bytes after an ESC are being dropped
  bool m_pt31GsSkip = false;   // the bytes after a GS are being dropped
  int m_pt31SkipCount = 0;     // bytes dropped since the last ESC or GS

  // PosType 32 feed members.
  CPatStr m_pt32EscAt;  // ESC @

  // PosType 33 feed members.
  CPatStr m_pt33Skip[2];         // FF ESC, ESC ^: drop up to the line end
  bool m_pt33InSection = false;  // inside the dropped sales-slip section
  bool m_pt33SkipToEol = false;  // bytes are dropped up to the next CR or LF

  // PosType 34 feed members.
  CPatStr m_pt34Arm;         // ESC c 0 STX
  bool m_pt34Armed = false;  // the next line is let through

  // PosType 35 feed members.
  CPatStr m_pt35Matchers[6];  // "00FFFF", then the sequences cut from lines
  bool m_pt35Skip = false;    // the current line is being discarded

  // PosType 41 feed members.
  CPatStr m_pt41Matchers[2];      // ESC ! starts a line, ESC d ends it
  bool m_pt41Collecting = false;  // between start and end

  // Receipt totals of the fiscal packet decoder, kept across packets.
  ReceiptState m_receipt;
  // PosType 36 bytes that do not yet form a complete frame.
  std::vector<unsigned char> m_frame;
  // Where the PosType 36 scan of m_frame resumes, and what it had seen
  // there: every call would rescan m_frame from its start and find the
  // same, since m_frame only grows between frames. Kept with m_frame.
  struct FrameScan {
    size_t next = 0;
    bool startSeen = false;
    size_t start = 0;
  };
  FrameScan m_frameScan;
  // The block of the frame being output; its room is reused.
  std::string m_frameBlock;

  // PosType 37 feed members.
  int m_pt37Collecting = 0;  // 1 between ETX and ACK, else 0

  // PosType 39 feed members.
  CPatStr m_pt39Matchers[5];  // sequences that discard the pending line

  // PosType 40 feed members.
  CPatStr m_pt40Start;  // ESC D
  int m_pt40Marks = 0;  // bit value 1: start mark seen; 2: end mark seen
  CPatStr m_pt40End;    // ESC !

  // PosType 45 feed members.
  bool m_pt45Armed = false;  // a 'P' has been seen; collecting up to NUL

  // PosType 11 feed members.
  CPatStr m_pt11Marker;
  int m_pt11Armed = 0;  // 1 from the marker to the next line end

  // The line as last lent to OutputLine by EmitText; its room is reused.
  std::string m_emitted;
  // Converts m_emitted, once trimmed, as EmitLine does and outputs it.
  void DeliverEmitted();

 private:
  static inline bool s_referenceStepping = false;

  // The bytes AddChar does not simply store: NUL, BEL, LF, CR.
  static constexpr unsigned char kLastSpecial = 0x0D;
  static constexpr bool IsSpecial(unsigned char c) {
    return c == 0x00 || c == 0x07 || c == 0x0A || c == 0x0D;
  }
  // AddChar's BEL, LF and CR (AddChar drops NUL itself).
  bool AddSpecialChar(unsigned char c, bool oemToAnsi);
  // AddCharUntil at the terminator: the terminator is stored as the NUL
  // that ends the line, which is output (trimmed at both ends when `trim`)
  // and cleared unless it is empty.
  void EndLineAtTerminator(bool oemToAnsi, bool trim);

  struct PosTypeRow {
    const char* name;
    Feed feed;
  };
  // Names and feeds of the 46 models, indexed by PosType.
  static const PosTypeRow kPosTypeTable[kPosTypeCount];
};

#endif  // POSBRIDGE_ENGINE_CFILTER_H_
