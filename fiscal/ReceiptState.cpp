/*
 * Keeps the running sums of one receipt and prints its sums line. Commit moves the last item into
 * the total and starts a new one. Subtotal and Close are each Commit(0) plus a flag. Adjust
 * changes last, or total after a subtotal. Commit does nothing once isSubtotal is set, so a Close
 * that follows a subtotal keeps the subtotal's total.
 */
#include "fiscal/ReceiptState.h"

#include <iomanip>

#include "fiscal/FiskNumberText.h"

void ReceiptState::Reset() {
  isClosed = false;
  isSubtotal = false;
  isOpen = false;
  total = 0;
  totalBase = total;
  last = 0;
  lastBase = last;
}

void ReceiptState::Commit(double amount) {
  if (isSubtotal) return;
  total = last + total;
  totalBase = total;
  last = amount;
  lastBase = last;
}

void ReceiptState::Subtotal() {
  Commit(0);
  isSubtotal = true;
}

void ReceiptState::Close() {
  Commit(0);
  isClosed = true;
}

void ReceiptState::Adjust(double amount) {
  if (isSubtotal) {
    total = total - amount;
  } else {
    last = last - amount;
  }
}

double ReceiptState::PercentBase() const {
  return isSubtotal ? totalBase : lastBase;
}

namespace {

constexpr int kSumDecimals = 2;

}  // namespace

void AppendReceiptSums(std::string& out, const ReceiptState& state) {
  if (!state.isOpen) return;
  const char* const tag = state.isClosed ? "TotalSumm" : "LastSumm";
  const double amount = state.isClosed ? state.total : state.last;
  out += "  <";
  out += tag;
  out += '>';
  out += FixedText(amount, kSumDecimals).View();
  out += "</";
  out += tag;
  out += ">\r\n";
}

std::ostream& WriteReceiptSums(std::ostream& out, const ReceiptState& state) {
  // The text is made without the stream, so its locale plays no part.
  std::string line;
  AppendReceiptSums(line, state);
  // An idle receipt returns before the stream is touched, so its format flags stay as they were.
  if (line.empty()) return out;
  out << std::fixed << std::setprecision(kSumDecimals);
  return out.write(line.data(), static_cast<std::streamsize>(line.size()));
}
