#include "fiscal/ReceiptState.h"

#include <iomanip>
#include <locale>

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

void WriteAmount(std::ostream& out, const char* tag, double amount) {
  // The decimal point is '.' whatever the stream's locale says.
  const std::locale previous = out.imbue(std::locale::classic());
  out << "  <" << tag << ">" << std::fixed << std::setprecision(2) << amount
      << "</" << tag << ">\r\n";
  out.imbue(previous);
}

}  // namespace

std::ostream& WriteReceiptSums(std::ostream& out, const ReceiptState& state) {
  if (!state.isOpen) return out;
  if (!state.isClosed) {
    WriteAmount(out, "LastSumm", state.last);
  } else {
    WriteAmount(out, "TotalSumm", state.total);
  }
  return out;
}
