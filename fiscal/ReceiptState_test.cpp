/*
 * Drives ReceiptState by hand through the calls that the command rows make, and checks the sums
 * line that WriteReceiptSums writes to a string stream.
 */
#include "fiscal/ReceiptState.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fiscal/FiskProbe.h"

namespace {

std::string Sums(const ReceiptState& s) {
  std::ostringstream out;
  WriteReceiptSums(out, s);
  return out.str();
}

// A receipt walked operation by operation as the command rows drive it.
TEST(ReceiptState, WalkThroughOfOneReceipt) {
  ReceiptState s;
  EXPECT_EQ(Sums(s), "");

  s.Reset();  // open, document type 2
  s.isOpen = true;
  EXPECT_EQ(Sums(s), "  <LastSumm>0.00</LastSumm>\r\n");

  s.Commit(2 * 10.00);
  EXPECT_DOUBLE_EQ(s.total, 0);
  EXPECT_EQ(Sums(s), "  <LastSumm>20.00</LastSumm>\r\n");

  s.Commit(1 * 5.50);
  EXPECT_DOUBLE_EQ(s.total, 20);
  EXPECT_DOUBLE_EQ(s.totalBase, 20);
  EXPECT_EQ(Sums(s), "  <LastSumm>5.50</LastSumm>\r\n");

  // PercentBase is lastBase 5.50, so 10 % is 0.55 and last falls to 4.95.
  s.Adjust(s.PercentBase() * 0.1);  // 10 % discount on the item
  EXPECT_EQ(Sums(s), "  <LastSumm>4.95</LastSumm>\r\n");
  ReceiptState twice = s;
  // The second discount is taken of the unchanged base, 5.50, not of 4.95.
  twice.Adjust(twice.PercentBase() * 0.1);  // same base: 0.55 again
  EXPECT_EQ(Sums(twice), "  <LastSumm>4.40</LastSumm>\r\n");

  // The Commit(0) inside Subtotal adds last 4.95 to total 20.
  s.Subtotal();
  EXPECT_DOUBLE_EQ(s.total, 24.95);
  EXPECT_DOUBLE_EQ(s.totalBase, 24.95);
  EXPECT_DOUBLE_EQ(s.last, 0);
  EXPECT_TRUE(s.isSubtotal);

  // totalBase 24.95 times 0.2 is 4.99, which raises total to 29.94, while the line still shows
  // last.
  s.Adjust(s.PercentBase() * -0.2);  // 20 % markup on the receipt
  EXPECT_EQ(Sums(s), "  <LastSumm>0.00</LastSumm>\r\n");

  // Neither call commits anything once isSubtotal is set, so the total stays 29.94.
  s.Subtotal();
  s.Close();
  EXPECT_EQ(Sums(s), "  <TotalSumm>29.94</TotalSumm>\r\n");
  s.Reset();
  EXPECT_EQ(Sums(s), "");
}

TEST(ReceiptState, VoidLeavesNegativeLastAndRestoresSum) {
  ReceiptState s;
  s.isOpen = true;
  s.Commit(20);
  // Commit(20) leaves total 0 and last 20, so before is 0; the void must bring total + last back
  // to it.
  const double before = s.total + s.last - 20;
  s.Commit(-20);
  EXPECT_DOUBLE_EQ(s.total + s.last, before);
  EXPECT_EQ(Sums(s), "  <LastSumm>-20.00</LastSumm>\r\n");
}

TEST(ReceiptState, ItemsAfterSubtotalAreNotCounted) {
  ReceiptState s;
  s.isOpen = true;
  s.Commit(7);
  s.Subtotal();
  s.Commit(100);
  EXPECT_DOUBLE_EQ(s.total, 7);
  EXPECT_DOUBLE_EQ(s.last, 0);
  EXPECT_EQ(Sums(s), "  <LastSumm>0.00</LastSumm>\r\n");
}

TEST(ReceiptState, IdleReceiptStillCountsButWritesNothing) {
  ReceiptState s;
  // Commit counts even without an open receipt; only the sums line depends on isOpen.
  s.Commit(3);
  s.Commit(4);
  EXPECT_DOUBLE_EQ(s.total, 3);
  EXPECT_DOUBLE_EQ(s.last, 4);
  EXPECT_EQ(Sums(s), "");
}

TEST(ReceiptState, SumsIgnoreStreamLocaleAndLeaveFixedPrecision) {
  std::ostringstream out;
  out.imbue(FiskProbe::CommaDecimalLocale());
  ReceiptState s;
  s.isOpen = true;
  s.Commit(1234.5);
  WriteReceiptSums(out, s);
  EXPECT_EQ(out.str(), "  <LastSumm>1234.50</LastSumm>\r\n");
  EXPECT_EQ(out.precision(), 2);
  EXPECT_TRUE(out.flags() & std::ios::fixed);
}

}  // namespace
