// CFilter::DecodeFiskPacket: one fiscal-register request packet, from its
// STX through the two checksum characters after ETX, becomes one
// TransactionBlock text. The header is read by the fixed framing fields, the
// rest by walking the command's row of FiskCommandTable; the receipt state
// in m_receipt is the only thing kept from packet to packet.
#include <istream>
#include <span>
#include <streambuf>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>

#include "engine/CFilter.h"
#include "fiscal/FiskCommandTable.h"
#include "fiscal/FiskNumberText.h"
#include "fiscal/VRFiskCommand.h"
#include "fiscal/VRFiskDate.h"
#include "fiscal/VRFiskId.h"
#include "fiscal/VRFiskNumber.h"
#include "fiscal/VRFiskPswd.h"
#include "fiscal/VRFiskRandom.h"
#include "fiscal/VRFiskTime.h"

namespace {

using Field = VRFiskDataSome<char>;

constexpr char kBlockStart[] = "<TransactionBlock>\r\n";
constexpr char kPacketBroken[] = "  <PacketBroken>PacketBroken</PacketBroken>\r\n";
constexpr char kBlockEnd[] = "</TransactionBlock>";
constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;
// A DiscountType starting with it makes DiscountSumm a percentage.
constexpr char kPercentSign = '%';

// Room that most blocks fit in.
constexpr size_t kBlockReserve = 512;

// The packet stream reads the caller's bytes in place, and nothing beyond.
class PacketBuffer : public std::streambuf {
 public:
  void Reset(const char* data, size_t size) {
    char* begin = const_cast<char*>(data);  // the get area is only read
    setg(begin, begin, begin + size);
  }
};

// The packet and block streams of one packet. Setting up a stream costs
// more than decoding a packet, so each thread keeps one pair and puts it
// back into its starting state for every packet.
class PacketStreams {
 public:
  static PacketStreams& ForThisThread() {
    thread_local PacketStreams streams;
    return streams;
  }

  // Ready to read `length` bytes at `packet` and to write a new block.
  void Reset(const char* packet, size_t length) {
    bytes_.Reset(packet, length);
    in.clear();
    std::string text;
    text.reserve(kBlockReserve);
    block.str(std::move(text));
    block.clear();
    block.flags(kDefaultFlags);
    block.precision(kDefaultPrecision);
  }

  std::istream in{nullptr};
  std::ostringstream block;

 private:
  static constexpr std::ios_base::fmtflags kDefaultFlags = std::ios_base::dec | std::ios_base::skipws;
  static constexpr std::streamsize kDefaultPrecision = 6;

  PacketStreams() { in.rdbuf(&bytes_); }

  PacketBuffer bytes_;
};

// One data field of a row, held by value as its kind.
using FieldSlot = std::variant<std::monostate, VRFiskNumber<>, VRFiskRandom<>, VRFiskDate<>,
                               VRFiskTime<>, VRFiskCommand<char, 2>>;

// Builds the field of `spec` in `slot`, bound to `out`.
Field& MakeField(FieldSlot& slot, const FiskFieldSpec& spec, std::ostream* out) {
  Field* field = nullptr;
  switch (spec.kind) {
    case FiskFieldKind::kNumber: {
      auto& number = slot.emplace<VRFiskNumber<>>(out);
      number.SetPrecision(spec.precision);
      field = &number;
      break;
    }
    case FiskFieldKind::kText: field = &slot.emplace<VRFiskRandom<>>(out); break;
    case FiskFieldKind::kDate: field = &slot.emplace<VRFiskDate<>>(out); break;
    case FiskFieldKind::kTime: field = &slot.emplace<VRFiskTime<>>(out); break;
    case FiskFieldKind::kNone:  // ends a row; never built
    case FiskFieldKind::kError: field = &slot.emplace<VRFiskCommand<char, 2>>(out); break;
  }
  if (spec.name != nullptr) field->SetName(spec.name);
  return *field;
}

// The data fields of one packet as its row reads them.
class RowFields {
 public:
  RowFields(const FiskCommand& row, std::ostream& out) : row_(row) {
    while (count_ < FiskCommand::kMaxFields && row.fields[count_].kind != FiskFieldKind::kNone) {
      fields_[count_] = &MakeField(slots_[count_], row.fields[count_], &out);
      ++count_;
    }
  }

  std::span<Field* const> All() const { return {fields_, static_cast<size_t>(count_)}; }

  // The text, as read, of the field named `name`; empty when there is none.
  std::string_view Text(std::string_view name) const {
    for (int i = 0; i < count_; ++i) {
      const char* own = row_.fields[i].name;
      if (own != nullptr && name == own) return fields_[i]->Value();
    }
    return {};
  }

  double Number(std::string_view name) const { return ReadDecimal(Text(name)); }

 private:
  const FiskCommand& row_;
  FieldSlot slots_[FiskCommand::kMaxFields];
  Field* fields_[FiskCommand::kMaxFields] = {};
  int count_ = 0;
};

// A discount (or, with `markup`, a markup) on the last item, or on the
// receipt after a subtotal.
void Adjust(const RowFields& fields, bool markup, ReceiptState& receipt) {
  double value = fields.Number("DiscountSumm");
  if (markup) value = value * -1;
  double amount = value;
  const std::string_view type = fields.Text("DiscountType");
  if (!type.empty() && type.front() == kPercentSign) {
    const double share = value * 0.01;
    amount = receipt.PercentBase() * share;
    amount = ReadDecimal(FormatFixed(amount, 2));  // rounded to cents
  }
  receipt.Adjust(amount);
}

void RunReceiptOp(FiskReceiptOp op, const RowFields& fields, ReceiptState& receipt,
                  std::ostream& block) {
  switch (op) {
    case FiskReceiptOp::kNone:
      return;
    case FiskReceiptOp::kOpenDocument:
      if (ReadInteger(fields.Text("DocumentType"), kDecimalBase) == 1) return;
      receipt.Reset();
      receipt.isOpen = true;
      return;
    case FiskReceiptOp::kCloseReceipt:
      if (!receipt.isOpen) return;
      receipt.Subtotal();
      receipt.Close();
      WriteReceiptSums(block, receipt);
      receipt.Reset();
      return;
    case FiskReceiptOp::kReset:
      receipt.Reset();
      return;
    case FiskReceiptOp::kAddItem:
      receipt.Commit(fields.Number("Count") * fields.Number("Cost"));
      break;
    case FiskReceiptOp::kVoidItem:
      receipt.Commit(-(fields.Number("Count") * fields.Number("Cost")));
      break;
    case FiskReceiptOp::kDiscount:
    case FiskReceiptOp::kMarkup:
      Adjust(fields, op == FiskReceiptOp::kMarkup, receipt);
      break;
    case FiskReceiptOp::kSubtotal:
      receipt.Subtotal();
      return;
  }
  WriteReceiptSums(block, receipt);
}

// Reads and writes what `row` gives after a valid header; may clear `valid`.
void RunRow(const FiskCommand& row, std::istream& in, Field& silent, std::ostream& block,
            bool& valid, ReceiptState& receipt) {
  RowFields fields(row, block);
  if ((row.flags & FiskCommand::kNoTrailer) == 0) {
    for (Field* field : fields.All()) in >> *field;
    VRFiskCommand<char, 1> checksum(&block);
    in >> silent >> checksum;
    if ((row.flags & FiskCommand::kRepeatsFields) != 0) {
      for (Field* field : fields.All()) valid &= *field;
      valid &= silent;
      valid &= checksum;
      for (Field* field : fields.All()) block << *field;
      block << checksum;
    }
  }
  block << FormatCommandHumanName(row.humanName);
  RunReceiptOp(row.receiptOp, fields, receipt, block);
}

}  // namespace

std::string CFilter::DecodeFiskPacket(const char* packet, int length) {
  PacketStreams& streams = PacketStreams::ForThisThread();
  streams.Reset(packet, length < 0 ? 0 : static_cast<size_t>(length));
  std::istream& in = streams.in;
  std::ostringstream& block = streams.block;
  block << kBlockStart;

  VRFiskId<> silent(nullptr);
  VRFiskPswd<> password(&block);
  VRFiskId<> commandId(&block);
  VRFiskCommand<char, 0> function(&block);
  in >> silent >> password >> commandId >> function;

  bool valid = true;
  valid &= password;
  valid &= commandId;
  valid &= function;
  if (valid) {
    const FiskCommand* row = FiskCommandTable::Find(
        static_cast<unsigned>(ReadInteger(function.Value(), kHexBase)));
    if (row != nullptr) RunRow(*row, in, silent, block, valid, m_receipt);
  }
  if (!valid) block << kPacketBroken;
  block << kBlockEnd;
  return std::move(block).str();
}
