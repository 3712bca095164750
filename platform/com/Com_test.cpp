#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/TempRegistryDir.h"

namespace {

TEST(GuidTest, TextFormRoundTrips) {
  const GUID guid = {0x0A1B2C3D, 0x4E5F, 0x6071,
                     {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
  const std::string text = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
  EXPECT_EQ(platform::GuidToString(guid), text);
  GUID back{};
  EXPECT_TRUE(platform::GuidFromString("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", &back));
  EXPECT_EQ(back, guid);
  OLECHAR wide[39];
  EXPECT_EQ(StringFromGUID2(guid, wide, 39), 39);
  EXPECT_EQ(CLSIDFromString(wide, &back), S_OK);
  EXPECT_EQ(back, guid);
  EXPECT_EQ(StringFromGUID2(guid, wide, 38), 0);  // no room for the NUL
}

TEST(GuidTest, RejectsOtherShapes) {
  for (const char* text : {"", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
                           "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",
                           "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}",
                           "{0A1B2C3D+4E5F-6071-8293-A4B5C6D7E8F9}",
                           "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x"}) {
    GUID guid{};
    EXPECT_FALSE(platform::GuidFromString(text, &guid)) << text;
  }
}

TEST(ComTest, UnregisteredClassesAreReported) {
  const TempRegistryDir registry;  // a registry of our own that holds nothing
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.Thing", &clsid), REGDB_E_CLASSNOTREG);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(HRESULT_FROM_WIN32(5), static_cast<HRESULT>(0x80070005));
}

}  // namespace
