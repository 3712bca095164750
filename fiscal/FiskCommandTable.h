// FiskCommandTable lists the 46 command codes of fiscal-register request
// packets that the decoder knows. One row per code gives the data fields
// between the packet header and its ETX byte in wire order (kind, element
// name, decimals), the command's Russian human name, whether the trailer
// (ETX and checksum) is read, the steps of its own, and what the packet does
// to the receipt state. The decoder walks a row; it holds no per-code code.
//
// Human names are stored in Windows-1251; AppendCommandHumanName converts
// them to the OEM code page for the block, which the caller converts back
// with the rest of the block.
#ifndef POSBRIDGE_FISCAL_FISKCOMMANDTABLE_H_
#define POSBRIDGE_FISCAL_FISKCOMMANDTABLE_H_

#include <span>
#include <string>

// The kind of a data field: Num, Txt, Date, Time and Err of the table.
enum class FiskFieldKind : unsigned char {
  kNone,    // ends the fields of a row
  kNumber,  // VRFiskNumber
  kText,    // VRFiskRandom
  kDate,    // VRFiskDate
  kTime,    // VRFiskTime
  kError,   // VRFiskCommand, K = 2
};

// What a packet does to the receipt state.
enum class FiskReceiptOp : unsigned char {
  kNone,
  kOpenDocument,  // opens a receipt unless DocumentType is 1
  kCloseReceipt,  // writes the total of an open receipt and resets
  kReset,         // cancel, postpone
  kAddItem,       // Count x Cost becomes the last item
  kVoidItem,      // -(Count x Cost) becomes the last item
  kDiscount,      // DiscountSumm (or that percentage) off the item or receipt
  kMarkup,        // the same, added
  kSubtotal,
};

struct FiskFieldSpec {
  FiskFieldKind kind = FiskFieldKind::kNone;
  // The element name; null keeps the kind's own (Customtext, Date, Time,
  // ErrorCode).
  const char* name = nullptr;
  // Number fields: decimals to write; -1 writes the value as read.
  int precision = -1;
};

struct FiskCommand {
  static constexpr int kMaxFields = 6;
  // Row flags.
  static constexpr unsigned kNoTrailer = 1;      // neither ETX nor checksum is read
  static constexpr unsigned kRepeatsFields = 2;  // see below

  unsigned char code;
  // Windows-1251, NUL-terminated.
  const char* humanName;
  // In wire order, ended by the first kNone.
  FiskFieldSpec fields[kMaxFields];
  FiskReceiptOp receiptOp = FiskReceiptOp::kNone;
  // kRepeatsFields: after the trailer the validity of every data field, of
  // the ETX byte and of the checksum counts for the packet, and the data
  // fields and the checksum are written a second time.
  unsigned flags = 0;
};

class FiskCommandTable {
 public:
  // The row of `code`, or null for a code the decoder does not know.
  static const FiskCommand* Find(unsigned code);
  // All rows, in code order.
  static std::span<const FiskCommand> Rows();
};

// Appends "  <CommandHumanName>" + name in the OEM code page +
// "</CommandHumanName>\r\n" to `out`.
void AppendCommandHumanName(std::string& out, const char* name);

#endif  // POSBRIDGE_FISCAL_FISKCOMMANDTABLE_H_
