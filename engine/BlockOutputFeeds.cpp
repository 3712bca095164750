// The two feeds that output whole TransactionBlock texts instead of lines:
// the running totals of PosType 28 and the fiscal-register frames of
// PosType 36.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/CFilter.h"
#include "engine/ControlBytes.h"
#include "platform/text/CodePages.h"

namespace {

// PosType 28: a total is seven characters followed by '$'; '=' clears.
constexpr unsigned char kTotalEnd = '$';
constexpr unsigned char kTotalClear = '=';
constexpr int kTotalWidth = 7;
constexpr char kTotalBlockHead[] =
    "<TransactionBlock>\r\n"
    "     <FunctionNumber>1</FunctionNumber>\r\n"
    "     <total>";
constexpr char kTotalBlockTail[] = "</total>\r\n</TransactionBlock>";

// PosType 28 runs append everything but the two bytes that act.
constexpr RunBytes kTotalText{ByteSet::AllBut({kTotalEnd, kTotalClear}), {}};

// PosType 36: a frame runs from STX to the second byte after ETX.
constexpr size_t kChecksumLength = 2;
// Pending bytes beyond this are dropped before the next call's bytes.
constexpr size_t kMaxPendingFrameBytes = 10000;

}  // namespace

void CFilter::FeedPosType28(const unsigned char* data, unsigned int count) {
  const auto step = [=, this](unsigned int i) {
    const unsigned char c = data[i];
    if (c == kTotalClear) {
      ClearLine();
      return;
    }
    if (c != kTotalEnd || m_lineLength != kTotalWidth) {
      AppendByte(c);
      return;
    }
    m_line[m_lineLength] = '\0';
    TrimLine(true);
    std::string value = LineText();
    if (!value.empty() && value != m_lastTotal) {
      const std::string block = kTotalBlockHead + value + kTotalBlockTail;
      OutputText(block.c_str(), static_cast<int>(block.size()));
      m_lastTotal = std::move(value);
    }
    ClearLine();
  };
  const auto run = [=, this](unsigned int i) { return AppendRun(kTotalText, data, i, count); };
  FeedSteps(count, step, run);
}

void CFilter::FeedPosType36(const unsigned char* data, unsigned int count) {
  if (m_frame.size() > kMaxPendingFrameBytes) {
    m_frame.clear();
    m_frameScan = FrameScan();
  }
  m_frame.insert(m_frame.end(), data, data + count);

  // The scan goes over the pending bytes as if from their start: after each
  // decoded frame it goes on behind it with no start seen, exactly as if the
  // frame and everything before it had been erased and the scan restarted.
  // The erasing is done once, on the way out, so frames already output are
  // gone even when the host's OutputText throws.
  size_t consumed = 0;
  struct EraseConsumed {
    std::vector<unsigned char>& frame;
    const size_t& consumed;
    ~EraseConsumed() {
      frame.erase(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
  } eraseConsumed{m_frame, consumed};

  // Bytes an earlier call scanned are not scanned again, and the last two
  // bytes are left for the next call: an ETX there lacks its checksum bytes
  // and cannot end a frame yet, and an STX there only matters to a later
  // ETX. The scan's state where it stops is where the next call resumes.
  FrameScan scan = m_frameScan;
  m_frameScan = FrameScan();  // a throwing OutputText leaves a full rescan
  const size_t settled = m_frame.size() > kChecksumLength ? m_frame.size() - kChecksumLength : 0;
  size_t i = scan.next;
  for (; i < settled; ++i) {
    if (m_frame[i] == ctl::kStx) {
      scan.startSeen = true;
      scan.start = i;
      continue;
    }
    if (m_frame[i] != ctl::kEtx || !scan.startSeen) continue;
    const size_t end = i + kChecksumLength + 1;
    DecodeFiskPacketInto(reinterpret_cast<const char*>(m_frame.data() + scan.start),
                         static_cast<int>(end - scan.start), m_frameBlock);
    // The block is OEM text (the command names included); convert it once.
    OemToCharBuffA(m_frameBlock.data(), m_frameBlock.data(),
                   static_cast<unsigned long>(m_frameBlock.size()));
    OutputText(m_frameBlock.c_str(), static_cast<int>(m_frameBlock.size()));
    consumed = end;
    scan.startSeen = false;
    i = end - 1;
  }
  // Shift the resume point to the positions the erasing leaves.
  FrameScan resume{i - consumed, scan.startSeen, scan.start};
  if (resume.startSeen) resume.start -= consumed;
  m_frameScan = resume;
}
