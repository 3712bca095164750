// The feed of PosType 12 "POS Casio chinese", whose stream is a sequence of
// scrambled records (engine/Pt12Record.h), one receipt line each.

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"
#include "engine/Pt12Record.h"

namespace {

// A record starts with ESC ESC and ends with CR LF. While neither matcher
// holds a partial match, every other byte is only stored.
constexpr ByteSet kStarts = {ctl::kEsc, ctl::kCr};
constexpr RunBytes kRecordBytes{ByteSet::AllBut({}).Without(kStarts), {}};

}  // namespace

MatcherGroup CFilter::Pt12Matchers() {
  return MatcherGroup(kStarts, &m_pt12RecordStart, &m_pt12RecordEnd);
}

// Every byte is stored; ESC ESC restarts the buffer with a new record, and
// CR LF inside a record finishes it. A record whose length byte does not
// match is dropped; either way the next record starts afresh. Bytes outside
// records are never output.
void CFilter::FeedPosType12(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    AppendByte(c);
    if (m_pt12RecordStart.Step(c)) {
      m_pt12InRecord = true;
      m_lineLength = 0;
      AppendByte(ctl::kEsc);
      AppendByte(ctl::kEsc);
      return;
    }
    if (!m_pt12RecordEnd.Step(c) || !m_pt12InRecord) return;
    const auto* record = reinterpret_cast<const unsigned char*>(m_line);
    if (Pt12Record::LengthMatches(record, m_lineLength)) {
      EmitLine(Pt12Record::PlainText(record, m_lineLength));
    }
    ClearLine();
    m_pt12InRecord = false;
  };
  const auto run = [=, this](unsigned int i) {
    if (!Pt12Matchers().AtRest()) return i;
    return AppendRun(kRecordBytes, data, i, count);
  };
  FeedSteps(count, step, run);
}
