// ReceiptState follows one fiscal-register receipt across the packets that
// build it: open, items and voids, discounts and markups, subtotal, close.
//
// Amounts are plain numbers in the register's money unit, in double
// precision. `total` is the receipt without the last item; `last` is the last
// item with the discounts and markups applied to it. The *Base fields hold
// the amounts as they stood at the last Commit: percentages are taken of
// them, so two equal percentages take the same amount.
//
// Only the fiscal packet decoder changes the record; the filter object keeps
// it across packets and across streams.
#ifndef POSBRIDGE_FISCAL_RECEIPTSTATE_H_
#define POSBRIDGE_FISCAL_RECEIPTSTATE_H_

#include <ostream>
#include <string>

struct ReceiptState {
  bool isOpen = false;
  bool isSubtotal = false;
  bool isClosed = false;
  double total = 0;
  double totalBase = 0;
  double last = 0;
  double lastBase = 0;

  // Back to the idle state: flags cleared, amounts 0.
  void Reset();
  // Starts a new last item (the previous one joins the total); nothing
  // once a subtotal has been taken.
  void Commit(double amount);
  // Folds the last item into the total and takes the subtotal.
  void Subtotal();
  // Marks the receipt closed.
  void Close();
  // Takes amount off the last item, or off the total after a subtotal.
  // A discount passes a positive amount, a markup a negative one.
  void Adjust(double amount);
  // The amount a percentage discount or markup applies to.
  double PercentBase() const;
};

// Writes the receipt's sums line, if any: "  <LastSumm>x.xx</LastSumm>\r\n"
// while a receipt is open, "  <TotalSumm>x.xx</TotalSumm>\r\n" once it is
// closed, nothing when idle. The amount has '.' as its decimal point
// whatever the stream's locale. Leaves `out` in fixed notation, precision 2.
std::ostream& WriteReceiptSums(std::ostream& out, const ReceiptState& state);
// The same line appended to `out`.
void AppendReceiptSums(std::string& out, const ReceiptState& state);

#endif  // POSBRIDGE_FISCAL_RECEIPTSTATE_H_
