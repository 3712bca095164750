/*
 * Tests the BSTR and VARIANT functions declared in OleAuto.h: the length prefix and closing NUL of
 * a BSTR, round trips between UTF-16 and Windows-1251 with '?' for characters 1251 lacks, and
 * VariantChangeType's range checks, text parsing and following of VT_BYREF.
 */
#include "platform/com/OleAuto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(BstrTest, IsLengthPrefixedAndNulTerminated) {
  // The NUL at index 2 counts toward the length, so 4 characters give a byte length of 8, and the
  // prefix four bytes before the pointer holds that byte count rather than the character count.
  BSTR text = SysAllocStringLen(u"ab\0c", 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 4u);
  EXPECT_EQ(SysStringByteLen(text), 8u);
  std::uint32_t prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<char*>(text) - 4, 4);
  EXPECT_EQ(prefix, 8u);
  // Index 4 is one past the counted characters, where the closing NUL sits even though the text
  // already holds a NUL of its own.
  EXPECT_EQ(text[4], 0);
  SysFreeString(text);
  // A null BSTR acts as the empty string: its length is 0 and freeing it is accepted.
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR copy = SysAllocString(u"copy");
  EXPECT_EQ(SysStringLen(copy), 4u);
  SysFreeString(copy);
}

TEST(BstrTest, ConvertsToAndFromWindows1251) {
  struct Case {
    std::u16string wide;
    std::string ansi;
  };
  const Case cases[] = {
      {u"", ""},
      {u"ASCII 123", "ASCII 123"},
      {u"\u0410\u044F\u0401\u0451\u2116", "\xC0\xFF\xA8\xB8\xB9"},
      {u"\u20AC\u2014\u00AB\u00BB", "\x88\x97\xAB\xBB"},
  };
  for (const Case& c : cases) {
    BSTR bstr = platform::MakeBstr(c.wide);
    EXPECT_EQ(platform::BstrToAnsi(bstr), c.ansi);
    SysFreeString(bstr);
    bstr = platform::AnsiToBstr(c.ansi);
    // The length comes from SysStringLen, so the comparison covers the whole BSTR instead of
    // stopping at a NUL.
    EXPECT_EQ(std::u16string(bstr, SysStringLen(bstr)), c.wide);
    SysFreeString(bstr);
  }
  // A character outside 1251, a surrogate pair and a trailing lone surrogate each become a single
  // '?', so the pair does not give two.
  BSTR lacking = platform::MakeBstr(u"a\u4E2Db\U0001F600c\xD800");  // not in 1251
  EXPECT_EQ(platform::BstrToAnsi(lacking), "a?b?c?");
  SysFreeString(lacking);
  // A lone surrogate is one unmappable character; what follows it stays.
  BSTR lone = platform::MakeBstr(u"x\xD800yz\xDC00w");
  EXPECT_EQ(platform::BstrToAnsi(lone), "x?yz?w");
  SysFreeString(lone);
  EXPECT_EQ(platform::BstrToAnsi(nullptr), "");
}

// Returned by value; a VT_I4 VARIANT owns nothing, so the copies in the case table need no
// VariantClear.
VARIANT Long(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

TEST(VariantTest, ChangesTypeWithRangeChecks) {
  struct Case {
    VARIANT from;
    VARTYPE to;
    HRESULT result;
    long long value;
  };
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"4000000000");
  VARIANT bad_text;
  VariantInit(&bad_text);
  bad_text.vt = VT_BSTR;
  bad_text.bstrVal = SysAllocString(u"12ab");
  VARIANT empty;
  VariantInit(&empty);
  // The cases trace the range checks: -1 does not fit VT_UI4 and 70000 does not fit VT_I2; the
  // text 4000000000 fits VT_UI4 but exceeds VT_I4's maximum of 2147483647; "12ab" is not decimal;
  // VT_EMPTY converts to 0.
  const Case cases[] = {
      {Long(70000), VT_UI4, S_OK, 70000},
      {Long(-1), VT_UI4, DISP_E_OVERFLOW, 0},
      {Long(70000), VT_I2, DISP_E_OVERFLOW, 0},
      {text, VT_UI4, S_OK, 4000000000LL},
      {text, VT_I4, DISP_E_OVERFLOW, 0},
      {bad_text, VT_UI4, DISP_E_TYPEMISMATCH, 0},
      {empty, VT_UI4, S_OK, 0},
  };
  for (const Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.from, 0, c.to), c.result) << c.value;
    if (c.result == S_OK) {
      EXPECT_EQ(out.vt, c.to);
      // VT_UI4 results are read through ulVal, since 4000000000 read through lVal would come out
      // negative.
      EXPECT_EQ(c.to == VT_UI4 ? static_cast<long long>(out.ulVal) : out.lVal, c.value);
    }
    VariantClear(&out);
  }
  // By reference, as scripts pass arguments; numbers become decimal text.
  VARIANT number = Long(-42);
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &number;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(platform::BstrToAnsi(out.bstrVal), "-42");
  VariantClear(&out);
  // text and bad_text own their BSTRs; the case table holds plain member-wise copies that are
  // never cleared, so only these originals are freed.
  VariantClear(&text);
  VariantClear(&bad_text);
}

}  // namespace
