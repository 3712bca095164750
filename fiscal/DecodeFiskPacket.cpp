// CFilter::DecodeFiskPacket: one fiscal-register request packet, from its
// STX through the two checksum characters after ETX, becomes one
// TransactionBlock text. The header is read by the fixed framing fields, the
// rest by walking the command's row of FiskCommandTable; the receipt state
// in m_receipt is the only thing kept from packet to packet.
//
// The fields read the packet in place through a cursor and append their
// element lines to the block; numbers are read and written without streams
// or locales. The field objects are kept per thread and restarted for each
// packet, so that a packet allocates nothing once their strings have grown.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/CFilter.h"
#include "fiscal/FiskCommandTable.h"
#include "fiscal/FiskCursor.h"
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
using Cursor = FiskCursor<char>;

constexpr char kBlockStart[] = "<TransactionBlock>\r\n";
constexpr char kPacketBroken[] = "  <PacketBroken>PacketBroken</PacketBroken>\r\n";
constexpr char kBlockEnd[] = "</TransactionBlock>";
constexpr int kHexBase = 16;
constexpr int kDecimalBase = 10;
// A DiscountType starting with it makes DiscountSumm a percentage.
constexpr char kPercentSign = '%';
constexpr int kCentDecimals = 2;

// Room that most blocks fit in.
constexpr size_t kBlockReserve = 512;

constexpr size_t kMaxFields = FiskCommand::kMaxFields;

// kMaxFields fields of one kind, none bound to an output stream.
template <class Kind, size_t... I>
std::array<Kind, sizeof...(I)> UnboundFields(std::index_sequence<I...>) {
  return {((void)I, Kind(nullptr))...};
}

template <class Kind>
class FieldPool {
 public:
  // The next field of the pool, as a newly made one.
  Kind& Take() {
    Kind& field = fields_[used_++];
    field.Restart();
    return field;
  }
  void Clear() { used_ = 0; }

 private:
  std::array<Kind, kMaxFields> fields_ = UnboundFields<Kind>(std::make_index_sequence<kMaxFields>());
  size_t used_ = 0;
};

// The data fields of one packet as its row reads them.
class RowFields {
 public:
  RowFields(const FiskCommand& row, std::span<Field* const> fields) : row_(row), fields_(fields) {}

  std::span<Field* const> All() const { return fields_; }

  // The text, as read, of the field named `name`; empty when there is none.
  std::string_view Text(std::string_view name) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
      const char* own = row_.fields[i].name;
      if (own != nullptr && name == own) return fields_[i]->Value();
    }
    return {};
  }

  double Number(std::string_view name) const { return ReadDecimal(Text(name)); }

 private:
  const FiskCommand& row_;
  std::span<Field* const> fields_;
};

// The field objects of one thread's packets.
class PacketFields {
 public:
  static PacketFields& ForThisThread() {
    thread_local PacketFields fields;
    return fields;
  }

  // The framing fields, restarted for a new packet.
  void RestartFrame() {
    silent.Restart();
    password.Restart();
    commandId.Restart();
    function.Restart();
    checksum.Restart();
  }

  // The data fields of `row`, each taken from the pool of its kind,
  // restarted, and named and given decimals as the row says.
  RowFields Row(const FiskCommand& row) {
    numbers_.Clear();
    texts_.Clear();
    dates_.Clear();
    times_.Clear();
    errors_.Clear();
    size_t count = 0;
    while (count < kMaxFields && row.fields[count].kind != FiskFieldKind::kNone) {
      row_[count] = &Take(row.fields[count]);
      ++count;
    }
    return RowFields(row, std::span<Field* const>(row_.data(), count));
  }

  VRFiskId<> silent{nullptr};
  VRFiskPswd<> password{nullptr};
  VRFiskId<> commandId{nullptr};
  VRFiskCommand<char, 0> function{nullptr};
  VRFiskCommand<char, 1> checksum{nullptr};

 private:
  PacketFields() = default;

  Field& Take(const FiskFieldSpec& spec) {
    Field* field = nullptr;
    switch (spec.kind) {
      case FiskFieldKind::kNumber: {
        auto& number = numbers_.Take();
        number.SetPrecision(spec.precision);
        field = &number;
        break;
      }
      case FiskFieldKind::kText: field = &texts_.Take(); break;
      case FiskFieldKind::kDate: field = &dates_.Take(); break;
      case FiskFieldKind::kTime: field = &times_.Take(); break;
      case FiskFieldKind::kNone:  // ends a row; never taken
      case FiskFieldKind::kError: field = &errors_.Take(); break;
    }
    field->SetName(spec.name != nullptr ? spec.name : "");
    return *field;
  }

  FieldPool<VRFiskNumber<>> numbers_;
  FieldPool<VRFiskRandom<>> texts_;
  FieldPool<VRFiskDate<>> dates_;
  FieldPool<VRFiskTime<>> times_;
  FieldPool<VRFiskCommand<char, 2>> errors_;
  std::array<Field*, kMaxFields> row_{};
};

// Reads `field` and appends its element line.
void ReadAndAppend(Field& field, Cursor& in, std::string& block) {
  field.Read(in);
  field.AppendTo(block);
}

// `amount` rounded to cents as its two-decimal text reads back.
double RoundedToCents(double amount) { return ReadDecimal(FixedText(amount, kCentDecimals).View()); }

// A discount (or, with `markup`, a markup) on the last item, or on the
// receipt after a subtotal.
void Adjust(const RowFields& fields, bool markup, ReceiptState& receipt) {
  double value = fields.Number("DiscountSumm");
  if (markup) value = value * -1;
  double amount = value;
  const std::string_view type = fields.Text("DiscountType");
  if (!type.empty() && type.front() == kPercentSign) {
    const double share = value * 0.01;
    amount = RoundedToCents(receipt.PercentBase() * share);
  }
  receipt.Adjust(amount);
}

void RunReceiptOp(FiskReceiptOp op, const RowFields& fields, ReceiptState& receipt,
                  std::string& block) {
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
      AppendReceiptSums(block, receipt);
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
  AppendReceiptSums(block, receipt);
}

// Reads and writes what `row` gives after a valid header; may clear `valid`.
void RunRow(const FiskCommand& row, Cursor& in, PacketFields& packet, std::string& block,
            bool& valid, ReceiptState& receipt) {
  const RowFields fields = packet.Row(row);
  if ((row.flags & FiskCommand::kNoTrailer) == 0) {
    for (Field* field : fields.All()) ReadAndAppend(*field, in, block);
    packet.silent.Read(in);
    ReadAndAppend(packet.checksum, in, block);
    if ((row.flags & FiskCommand::kRepeatsFields) != 0) {
      for (Field* field : fields.All()) valid &= *field;
      valid &= packet.silent;
      valid &= packet.checksum;
      for (Field* field : fields.All()) field->AppendTo(block);
      packet.checksum.AppendTo(block);
    }
  }
  AppendCommandHumanName(block, row.humanName);
  RunReceiptOp(row.receiptOp, fields, receipt, block);
}

}  // namespace

std::string CFilter::DecodeFiskPacket(const char* packet, int length) {
  std::string block;
  DecodeFiskPacketInto(packet, length, block);
  return block;
}

void CFilter::DecodeFiskPacketInto(const char* packet, int length, std::string& block) {
  block.clear();
  block.reserve(kBlockReserve);
  block += kBlockStart;
  Cursor in(packet, length < 0 ? 0 : static_cast<size_t>(length));
  PacketFields& fields = PacketFields::ForThisThread();
  fields.RestartFrame();

  fields.silent.Read(in);
  ReadAndAppend(fields.password, in, block);
  ReadAndAppend(fields.commandId, in, block);
  ReadAndAppend(fields.function, in, block);

  bool valid = true;
  valid &= fields.password;
  valid &= fields.commandId;
  valid &= fields.function;
  if (valid) {
    const FiskCommand* row = FiskCommandTable::Find(
        static_cast<unsigned>(ReadInteger(fields.function.Value(), kHexBase)));
    if (row != nullptr) RunRow(*row, in, fields, block, valid, m_receipt);
  }
  if (!valid) block += kPacketBroken;
  block += kBlockEnd;
}
