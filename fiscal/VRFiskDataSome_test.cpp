// The field kinds: what each reads, when it is valid, what it leaves in the
// packet stream and the element line it writes.
#include "fiscal/VRFiskDataSome.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "fiscal/VRFiskCommand.h"
#include "fiscal/VRFiskDate.h"
#include "fiscal/VRFiskId.h"
#include "fiscal/VRFiskNumber.h"
#include "fiscal/VRFiskPswd.h"
#include "fiscal/VRFiskRandom.h"
#include "fiscal/VRFiskTime.h"

namespace {

// One field read as seen from outside: the line written, the validity flag and the bytes left
// unread. Defaulted equality lets each case compare all three at once.
struct Outcome {
  std::string written;  // what the bound stream received
  bool valid;
  std::string rest;  // what the field left in the packet stream

  bool operator==(const Outcome&) const = default;
};

// gtest finds this function by name and uses it to print an Outcome when a comparison fails.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "{written \"" << o.written << "\", valid " << o.valid << ", rest \"" << o.rest << "\"}";
}

// Reads one field of kind Field over `bytes`, after `setup` has named it.
template <class Field>
Outcome ReadOne(const std::string& bytes, std::function<void(Field&)> setup = nullptr) {
  std::istringstream in(bytes);
  std::ostringstream out;
  Field field(&out);
  // The setup runs before the read, so a name or precision it sets already applies to the line
  // written during the read.
  if (setup) setup(field);
  in >> field;
  // Clears any end-of-stream state left by the read before the remaining bytes are collected into
  // rest.
  in.clear();
  return {out.str(), field.IsValid(),
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

std::function<void(VRFiskNumber<>&)> Decimals(int n) {
  return [n](VRFiskNumber<>& f) { f.SetPrecision(n); };
}

// Renames a field so its element line uses that name instead of the kind's own tag.
template <class Field>
std::function<void(Field&)> Named(const char* name) {
  return [name](Field& f) { f.SetName(name); };
}

// One parameterised case: the test's name, the read to run and the Outcome it must produce.
struct FieldCase {
  const char* name;
  std::function<Outcome()> read;
  Outcome expected;
};

class FieldKinds : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldKinds, ReadValidateWrite) { EXPECT_EQ(GetParam().read(), GetParam().expected); }

using Cmd0 = VRFiskCommand<char, 0>;
using Cmd1 = VRFiskCommand<char, 1>;
using Cmd2 = VRFiskCommand<char, 2>;

// The stop rules show in rest. An FS ends a variable field and is consumed, while an ETX ends it
// and stays unread. Fixed-width kinds take any byte, FS and ETX included, as the password case
// shows.
const FieldCase kFieldCases[] = {
    {"NumberDropsBlanksAndEatsSeparator",
     [] { return ReadOne<VRFiskNumber<>>("1 2.5\x1CX", Decimals(2)); },
     {"  <Numeric>12.50</Numeric>\r\n", true, "X"}},
    {"NumberAsRead", [] { return ReadOne<VRFiskNumber<>>(" 007 \x1C"); },
     {"  <Numeric>007</Numeric>\r\n", true, ""}},
    {"NumberBeforeEtxIsEmptyAndLeavesEtx", [] { return ReadOne<VRFiskNumber<>>("\x03" "AB"); },
     {"  <Numeric></Numeric>\r\n", false, "\x03" "AB"}},
    {"NumberEndsAtEtx", [] { return ReadOne<VRFiskNumber<>>("12\x03" "AB"); },
     {"  <Numeric>12</Numeric>\r\n", true, "\x03" "AB"}},
    {"NumberAtEndOfPacket", [] { return ReadOne<VRFiskNumber<>>("42"); },
     {"  <Numeric>42</Numeric>\r\n", true, ""}},
    {"NumberNotANumberCountsAsZero", [] { return ReadOne<VRFiskNumber<>>("abc\x1C", Decimals(2)); },
     {"  <Numeric>0.00</Numeric>\r\n", true, ""}},
    {"NumberZeroDecimals",
     [] {
       // Sets both the name Count and zero decimals, so 2.000 is written as 2.
       return ReadOne<VRFiskNumber<>>("2.000\x1C", [](VRFiskNumber<>& f) {
         f.SetName("Count");
         f.SetPrecision(0);
       });
     },
     {"  <Count>2</Count>\r\n", true, ""}},
    {"NumberNegativeWithDecimals", [] { return ReadOne<VRFiskNumber<>>("-3\x1C", Decimals(2)); },
     {"  <Numeric>-3.00</Numeric>\r\n", true, ""}},
    {"RandomCollapsesInnerBlanks", [] { return ReadOne<VRFiskRandom<>>("   A   B\x1CZ"); },
     {"  <Customtext>  A B</Customtext>\r\n", true, "Z"}},
    {"RandomEmptyIsValid", [] { return ReadOne<VRFiskRandom<>>(""); },
     {"  <Customtext></Customtext>\r\n", true, ""}},
    {"RandomKeepsMarkupUnescaped", [] { return ReadOne<VRFiskRandom<>>("a<b&c\x03"); },
     {"  <Customtext>a<b&c</Customtext>\r\n", true, "\x03"}},
    {"RandomWithName",
     [] { return ReadOne<VRFiskRandom<>>("secret", Named<VRFiskRandom<>>("InspectorPSWD")); },
     {"  <InspectorPSWD>secret</InspectorPSWD>\r\n", true, ""}},
    {"NameFunctionNumberWritesHexInDecimal",
     [] { return ReadOne<VRFiskRandom<>>("1F", Named<VRFiskRandom<>>("FunctionNumber")); },
     {"  <FunctionNumber>31</FunctionNumber>\r\n", true, ""}},
    {"TimeValid", [] { return ReadOne<VRFiskTime<>>("235959"); },
     {"  <Time>23:59:59</Time>\r\n", true, ""}},
    {"TimeKeepsSixDigitsOnly", [] { return ReadOne<VRFiskTime<>>("23595912\x1C"); },
     {"  <Time>23:59:59</Time>\r\n", true, ""}},
    {"TimeTooShort", [] { return ReadOne<VRFiskTime<>>("2359\x1C" "1"); },
     {"  <Time>2359</Time>\r\n", false, "1"}},
    {"TimeWithLetter", [] { return ReadOne<VRFiskTime<>>("23595x"); },
     {"  <Time>23595x</Time>\r\n", false, ""}},
    {"DateValidLeavesEtx", [] { return ReadOne<VRFiskDate<>>("311224\x03"); },
     {"  <Date>31.12.24</Date>\r\n", true, "\x03"}},
    {"DateKeepsBlanks", [] { return ReadOne<VRFiskDate<>>("31 1224"); },
     {"  <Date>31 1224</Date>\r\n", false, ""}},
    {"CommandCodeInDecimal", [] { return ReadOne<Cmd0>("2A"); },
     {"  <FunctionNumber>42</FunctionNumber>\r\n", true, ""}},
    {"CommandCodeLowerCase", [] { return ReadOne<Cmd0>("e3\x1C"); },
     {"  <FunctionNumber>227</FunctionNumber>\r\n", true, "\x1C"}},
    {"CommandCodeNotHex", [] { return ReadOne<Cmd0>("3G"); },
     {"  <FunctionNumber>3</FunctionNumber>\r\n", false, ""}},
    {"CommandCodeCutShort", [] { return ReadOne<Cmd0>("2"); },
     {"  <FunctionNumber>2</FunctionNumber>\r\n", false, ""}},
    {"ChecksumAlwaysValid", [] { return ReadOne<Cmd1>("zz"); },
     {"  <CheckSumm>zz</CheckSumm>\r\n", true, ""}},
    {"ChecksumMissingStillValid", [] { return ReadOne<Cmd1>(""); },
     {"  <CheckSumm></CheckSumm>\r\n", true, ""}},
    {"ErrorCodeAsRead", [] { return ReadOne<Cmd2>("0F1"); },
     {"  <ErrorCode>0F</ErrorCode>\r\n", true, "1"}},
    {"ErrorCodeNotHex", [] { return ReadOne<Cmd2>("0\x1C"); },
     {"  <ErrorCode>0\x1C</ErrorCode>\r\n", false, ""}},
    {"PasswordTakesFourOfAnyBytes", [] { return ReadOne<VRFiskPswd<>>("A\x1C\x03" "BC"); },
     {"  <Password>A\x1C\x03" "B</Password>\r\n", true, "C"}},
    {"PasswordCutShort", [] { return ReadOne<VRFiskPswd<>>("AB"); },
     {"  <Password>AB</Password>\r\n", false, ""}},
    {"PasswordWrittenUpToNul",
     [] { return ReadOne<VRFiskPswd<>>(std::string("A\0CD", 4)); },
     {"  <Password>A</Password>\r\n", true, ""}},
    {"IdOneByte", [] { return ReadOne<VRFiskId<>>("xy"); },
     {"  <CommandId>x</CommandId>\r\n", true, "y"}},
    {"IdMissing", [] { return ReadOne<VRFiskId<>>(""); },
     {"  <CommandId></CommandId>\r\n", false, ""}},
};

// Each case's own name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(All, FieldKinds, ::testing::ValuesIn(kFieldCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FieldKinds, SilentReaderWritesNothing) {
  // Three one-byte reads: the first two each find a byte and are valid, and the third finds none.
  // The null stream means nothing is written.
  std::istringstream in("\x02\x03");
  VRFiskId<> silent(nullptr);
  in >> silent;
  EXPECT_TRUE(silent.IsValid());
  in >> silent;
  EXPECT_TRUE(silent.IsValid());
  in >> silent;
  EXPECT_FALSE(silent.IsValid());
}

TEST(FieldKinds, StreamRunOutStarvesEveryLaterField) {
  // The password finds two bytes: every field after it reads nothing.
  std::istringstream in("AB");
  std::ostringstream out;
  VRFiskPswd<> password(&out);
  VRFiskRandom<> text(&out);
  VRFiskNumber<> number(&out);
  Cmd1 checksum(&out);
  in >> password >> text >> number >> checksum;
  EXPECT_EQ(out.str(),
            "  <Password>AB</Password>\r\n  <Customtext></Customtext>\r\n"
            "  <Numeric></Numeric>\r\n  <CheckSumm></CheckSumm>\r\n");
  EXPECT_TRUE(text.IsValid());
  EXPECT_FALSE(number.IsValid());
  EXPECT_TRUE(checksum.IsValid());
}

TEST(FieldKinds, OperatorsFoldValidityAndWriteAgain) {
  // The first command field takes 3G, which is invalid because G is not hex. The second takes 2A,
  // which is valid and written as 42.
  std::istringstream in("3G2A");
  std::ostringstream out;
  Cmd0 bad(nullptr);
  Cmd0 good(nullptr);
  in >> bad >> good;
  bool valid = true;
  valid &= good;
  EXPECT_TRUE(valid);
  valid &= bad;
  EXPECT_FALSE(valid);
  valid &= good;  // a false flag stays false
  EXPECT_FALSE(valid);
  // Both fields were read silently, yet each << writes the line again from the stored value.
  out << good << good;
  EXPECT_EQ(out.str(), "  <FunctionNumber>42</FunctionNumber>\r\n"
                       "  <FunctionNumber>42</FunctionNumber>\r\n");
}

TEST(InsertSeparators, PairsAndLimit) {
  char buffer[30] = {};
  // With room for 29 characters, a separator goes before indexes 2 and 4.
  InsertSeparators("123456", buffer, 29, ':');
  EXPECT_STREQ(buffer, "12:34:56");
  char odd[30] = {};
  // An odd length leaves the last digit alone after its separator.
  InsertSeparators("12345", odd, 29, '.');
  EXPECT_STREQ(odd, "12.34.5");
  char small[6] = {};
  // With maxLength 5 the loop stops after "12:34", five characters, before the next separator.
  InsertSeparators("123456", small, 5, ':');
  EXPECT_STREQ(small, "12:34");
}

}  // namespace
