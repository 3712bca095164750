// What a container does with the control besides calling it: reads its
// status, draws it at design time, saves and loads it, and finds its
// property page.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <string>

#include "platform/control/qt/CPainterDC.h"
#include "platform/control/OleCtl.h"
#include "platform/com/Stream.h"
#include "tcpclient/tillplug/Tillplug.h"
#include "tcpclient/tillplug/TillplugFixture.h"

namespace {

using EmbeddingTest = TillplugFixture;

// The extent of a new control: 100 x 50 pixels at 96 dpi, in HIMETRIC.
constexpr SIZEL kDefaultExtent = {2646, 1323};

// Writes the low byte first: 0x00010000 becomes 00 00 01 00.
std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// A saved control: version, extent and the stock property mask.
std::string Stored(std::uint32_t version, LONG cx, LONG cy, std::uint32_t mask = 0) {
  // Four little-endian 32-bit words, 16 bytes in all; a negative extent is stored as its two's
  // complement, so -1 becomes FF FF FF FF.
  return Le32(version) + Le32(static_cast<std::uint32_t>(cx)) +
         Le32(static_cast<std::uint32_t>(cy)) + Le32(mask);
}

// EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that returns
// a value.
IStream* StreamOf(const std::string& bytes) {
  IStream* stream = nullptr;
  EXPECT_EQ(platform::CreateMemoryStream(bytes, &stream), S_OK);
  return stream;
}

HRESULT LoadFrom(IPersistStreamInit* persist, const std::string& bytes) {
  IStream* stream = StreamOf(bytes);
  const HRESULT hr = persist->Load(stream);
  stream->Release();
  return hr;
}

// With the default TRUE, Save also clears the dirty flag, which the persistence test checks right
// after saving.
std::string SaveOf(IPersistStreamInit* persist, BOOL clear_dirty = TRUE) {
  IStream* stream = StreamOf("");
  EXPECT_EQ(persist->Save(stream, clear_dirty), S_OK);
  std::string bytes = platform::StreamContents(stream);
  stream->Release();
  return bytes;
}

SIZEL ExtentOf(IOleObject* object) {
  // Preset to -1 so a call that writes nothing shows in the result.
  SIZEL extent{-1, -1};
  EXPECT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  return extent;
}

// Masks off the alpha byte so the pixel compares with plain RGB constants.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST_F(EmbeddingTest, DrawsAWhiteRectangleWithTheInscribedEllipse) {
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  auto* view = Query<IViewObject>(control, IID_IViewObject);

  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(QColor(0x80, 0x80, 0x80));
  // The right and bottom edges are exclusive: the rectangle covers x 20 to 179 and y 10 to 109.
  const RECTL bounds = {20, 10, 180, 110};
  {
    QPainter painter(&image);
    // The DC comes with a black pen and a red brush; the control's ellipse uses them, so its
    // outline is black and its inside red.
    painter.setPen(QColor(0, 0, 0));           // the current pen ...
    painter.setBrush(QColor(0xFF, 0x00, 0x00));  // ... and brush
    CPainterDC dc(&painter);
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc.GetSafeHdc(),
                         &bounds, nullptr, nullptr, 0),
              S_OK);
    // Only the content aspect is drawn; the icon aspect gets DV_E_DVASPECT.
    EXPECT_EQ(view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, dc.GetSafeHdc(), &bounds,
                         nullptr, nullptr, 0),
              DV_E_DVASPECT);
    // A null HDC is refused before anything is drawn.
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &bounds,
                         nullptr, nullptr, 0),
              E_INVALIDARG);
  }
  // The picture is kept for inspection.
  image.save(QString::fromLatin1(TILLPLUG_ARTIFACT_DIR "/tillplug_design_time.png"));

  constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kGray = 0x808080;
  struct Spot {
    const char* what;
    int x, y;
    QRgb rgb;
  };
  // The ellipse touches the rectangle at the midpoints of its edges, such as (100,10) and (20,60),
  // so those are black; (30,15) lies between the curve and the corner and stays white.
  const Spot spots[] = {
      {"top left corner", 20, 10, kWhite},       {"top right corner", 179, 10, kWhite},
      {"bottom left corner", 20, 109, kWhite},   {"bottom right corner", 179, 109, kWhite},
      {"outside left", 19, 60, kGray},           {"outside right", 180, 60, kGray},
      {"outside top", 100, 9, kGray},            {"outside bottom", 100, 110, kGray},
      {"ellipse top", 100, 10, kBlack},          {"ellipse bottom", 100, 109, kBlack},
      {"ellipse left", 20, 60, kBlack},          {"ellipse right", 179, 60, kBlack},
      {"inside the ellipse", 100, 60, kRed},     {"between ellipse and corner", 30, 15, kWhite},
  };
  for (const Spot& s : spots) {
    EXPECT_EQ(Pixel(image, s.x, s.y), s.rgb) << s.what << " at " << s.x << "," << s.y;
  }
  view->Release();
  control->Release();
}

TEST_F(EmbeddingTest, TellsItsStatusTypeAndPropertyPage) {
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  auto* object = Query<IOleObject>(control, IID_IOleObject);
  DWORD status = 0;
  EXPECT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  // The same value as the flags the control's class info and registration use.
  EXPECT_EQ(status, 0x20591u);
  EXPECT_TRUE(status & OLEMISC_INVISIBLEATRUNTIME);
  LPOLESTR type = nullptr;
  ASSERT_EQ(object->GetUserType(USERCLASSTYPE_FULL, &type), S_OK);
  EXPECT_EQ(platform::OleStrToAnsi(type), "Tillplug Control");
  CoTaskMemFree(type);
  CLSID clsid{};
  EXPECT_EQ(object->GetUserClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Tillplug);

  auto* pages = Query<ISpecifyPropertyPages>(control, IID_ISpecifyPropertyPages);
  CAUUID ids{};
  // GetPages allocates pElems with the task allocator, so it is freed with CoTaskMemFree once the
  // class ID has been used.
  ASSERT_EQ(pages->GetPages(&ids), S_OK);
  ASSERT_EQ(ids.cElems, 1u);
  EXPECT_EQ(ids.pElems[0], CLSID_TillplugPropPage);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(dll_.get_class_object(ids.pElems[0], IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)),
            S_OK);
  CoTaskMemFree(ids.pElems);
  IPropertyPage* page = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)),
            S_OK);
  factory->Release();
  IUnknown* objects[] = {control};
  EXPECT_EQ(page->SetObjects(1, objects), S_OK);
  PROPPAGEINFO info{};
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(platform::OleStrToAnsi(info.pszTitle), "General");
  EXPECT_EQ(info.size.cx, 375);  // 250 x 62 dialog units
  EXPECT_EQ(info.size.cy, 100);
  CoTaskMemFree(info.pszTitle);
  // The page has nothing to edit, so it is never dirty and Apply has nothing to do.
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);  // nothing to edit
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->Release(), 0u);
  pages->Release();
  object->Release();
  // SetObjects gave the page a reference to the control; destroying the page returned it, so this
  // Release reaches 0.
  EXPECT_EQ(control->Release(), 0u);  // the page let go of it
}

TEST_F(EmbeddingTest, SavesAndLoadsItsVersionAndExtent) {
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  auto* persist = Query<IPersistStreamInit>(control, IID_IPersistStreamInit);
  auto* object = Query<IOleObject>(control, IID_IOleObject);
  EXPECT_EQ(persist->InitNew(), S_OK);
  // A fresh control starts clean.
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  // A new control saves version 1.0, the default extent and a zero mask.
  EXPECT_EQ(SaveOf(persist), Stored(0x00010000, kDefaultExtent.cx, kDefaultExtent.cy));
  SIZEL extent = {5000, 1200};
  EXPECT_EQ(object->SetExtent(DVASPECT_CONTENT, &extent), S_OK);
  // Changing the extent marks the control dirty.
  EXPECT_EQ(persist->IsDirty(), S_OK);
  const std::string saved = SaveOf(persist);
  EXPECT_EQ(saved, Stored(0x00010000, 5000, 1200));
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  ULARGE_INTEGER size{};
  EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
  // The size reported is exactly the 16 bytes that Save wrote.
  EXPECT_EQ(size.QuadPart, saved.size());

  IDispatch* copy = CreateControl();
  auto* copy_persist = Query<IPersistStreamInit>(copy, IID_IPersistStreamInit);
  auto* copy_object = Query<IOleObject>(copy, IID_IOleObject);
  EXPECT_EQ(LoadFrom(copy_persist, saved), S_OK);
  EXPECT_EQ(ExtentOf(copy_object).cx, 5000);
  EXPECT_EQ(ExtentOf(copy_object).cy, 1200);
  // Loading leaves the copy clean, since its stream was already in the current version.
  EXPECT_EQ(copy_persist->IsDirty(), S_FALSE);

  EXPECT_EQ(copy_persist->InitNew(), S_OK);  // reset: the defaults again
  EXPECT_EQ(ExtentOf(copy_object).cx, kDefaultExtent.cx);
  EXPECT_EQ(ExtentOf(copy_object).cy, kDefaultExtent.cy);
  for (IUnknown* each : {static_cast<IUnknown*>(copy_persist),
                         static_cast<IUnknown*>(copy_object), static_cast<IUnknown*>(copy),
                         static_cast<IUnknown*>(persist), static_cast<IUnknown*>(object)}) {
    each->Release();
  }
  EXPECT_EQ(control->Release(), 0u);
}

TEST_F(EmbeddingTest, ConvertsAStreamOfAnotherVersion) {
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  auto* persist = Query<IPersistStreamInit>(control, IID_IPersistStreamInit);
  auto* object = Query<IOleObject>(control, IID_IOleObject);
  // Lower, higher and the largest major versions all load; the extent is kept and the control
  // turns dirty so the host saves it again as 1.0.
  for (std::uint32_t version : {0x00000001u, 0x00020003u, 0xFFFF0000u}) {
    ASSERT_EQ(LoadFrom(persist, Stored(version, 700, 300)), S_OK) << version;
    EXPECT_EQ(ExtentOf(object).cx, 700);
    EXPECT_EQ(persist->IsDirty(), S_OK);  // to be saved in the current version
    EXPECT_EQ(SaveOf(persist), Stored(0x00010000, 700, 300));
  }
  persist->Release();
  object->Release();
  control->Release();
}

// A bad stream fails Load clearly and leaves a reset, usable control.
TEST_F(EmbeddingTest, RefusesTruncatedAndGarbageStreams) {
  IDispatch* control = CreateControl();
  ASSERT_NE(control, nullptr);
  auto* persist = Query<IPersistStreamInit>(control, IID_IPersistStreamInit);
  auto* object = Query<IOleObject>(control, IID_IOleObject);
  const std::string good = Stored(0x00010000, 700, 300);

  struct Case {
    const char* what;
    std::string bytes;
    HRESULT hr;
  };
  std::vector<Case> cases;
  // Every prefix from 0 to 15 bytes of a good stream fails with STG_E_READFAULT.
  for (size_t length = 0; length < good.size(); ++length) {
    cases.push_back({"truncated", good.substr(0, length), STG_E_READFAULT});
  }
  // Version 0 is refused, unlike the other versions, which are converted.
  cases.push_back({"version 0", Stored(0, 700, 300), CTL_E_INVALIDPROPERTYVALUE});
  cases.push_back({"negative extent", Stored(0x00010000, -1, 300), CTL_E_INVALIDPROPERTYVALUE});
  // A negative extent and one of 1000001 are both out of range.
  cases.push_back(
      {"oversized extent", Stored(0x00010000, 700, 1000001), CTL_E_INVALIDPROPERTYVALUE});
  // A nonzero mask, here 0x8, is refused because the control keeps no stock properties.
  cases.push_back(
      {"stock properties", Stored(0x00010000, 700, 300, 0x8), CTL_E_INVALIDPROPERTYVALUE});
  cases.push_back({"garbage",
                   std::string("\x9d\x17\xfe\x42\x01\x80\xaa\x55\x10\x00\x77\xe3\xc4\x0b\x99\x2f", 16),
                   CTL_E_INVALIDPROPERTYVALUE});
  // Exactly 16 bytes, so it is read in full and then refused for its content, not for its length.
  cases.push_back({"text", "Tillplug Control", CTL_E_INVALIDPROPERTYVALUE});

  for (const Case& c : cases) {
    // Loading the good stream first gives the control a 700 extent, so a reset to the default is
    // visible afterwards.
    ASSERT_EQ(LoadFrom(persist, good), S_OK);
    EXPECT_EQ(LoadFrom(persist, c.bytes), c.hr) << c.what << " " << c.bytes.size();
    EXPECT_EQ(ExtentOf(object).cx, kDefaultExtent.cx) << c.what;  // reset
    EXPECT_EQ(persist->IsDirty(), S_FALSE) << c.what;
    // After a failed Load the control is clean and saves only the defaults.
    EXPECT_EQ(SaveOf(persist), Stored(0x00010000, kDefaultExtent.cx, kDefaultExtent.cy));
  }
  EXPECT_EQ(comtest::CallByName(control, u"Close", {}), S_OK);  // still answers
  persist->Release();
  object->Release();
  control->Release();
}

}  // namespace
