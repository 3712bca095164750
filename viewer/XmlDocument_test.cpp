// The XML document: what it reads from a block, and that no block can make
// it touch a file or the network, blow up, or write to the console.
#include "viewer/XmlDocument.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Prefixed to most test texts. It names windows-1251, yet the DeclarationEncodingIsNotApplied case
// expects the bytes after it to come back unchanged.
const std::string kDeclaration =
    "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n";

// Name and text of every child of the node `path` selects; false when the
// text does not load or the path selects nothing.
bool Children(const std::string& text, const char* path, Fields* fields) {
  auto doc = XmlDocument::Create();
  if (!doc->LoadXml(text)) return false;
  const XmlDocument::Node node = doc->SelectSingleNode(path);
  if (node == nullptr) return false;
  std::vector<XmlDocument::Node> children;
  // ChildNodes fills a vector passed by reference. The expectations below show that
  // whitespace-only text nodes are never among the children.
  doc->ChildNodes(node, children);
  for (const XmlDocument::Node child : children) {
    // BaseName drops a namespace prefix (x:N gives N) and is empty for text, comment and CDATA
    // nodes, as the OtherNodeKinds case expects.
    fields->emplace_back(XmlDocument::BaseName(child), XmlDocument::Text(child));
  }
  return true;
}

// One parameter of the Reads suite. `name` becomes the test's name through the instantiation's
// name generator, so it must be a unique identifier.
struct ReadCase {
  const char* name;
  std::string body;  // after the declaration
  const char* path;
  Fields fields;
};

// gtest calls this to print a failing parameter. Printing only the name keeps long bodies, such as
// the 128 high bytes, out of the message.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Reads : public ::testing::TestWithParam<ReadCase> {};

// kDeclaration is always prepended here, so no body may carry its own declaration.
TEST_P(Reads, ChildrenNamesAndTexts) {
  const ReadCase& c = GetParam();
  Fields fields;
  ASSERT_TRUE(Children(kDeclaration + c.body, c.path, &fields));
  EXPECT_EQ(fields, c.fields);
}

// Returns the 128 bytes 0x80 through 0xFF in order. It builds both the input and the expected
// text, so the two match byte for byte.
std::string AllHighBytes() {
  std::string bytes;
  for (int b = 0x80; b < 0x100; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// Paths carry no leading slash and start from the root. In NestedElements, Group's text joins its
// descendants' texts: "1" and " 2 " give "1 2 ", and the whitespace between elements is dropped.
const ReadCase kReadCases[] = {
    {"IndentedElements",
     "<TransactionBlock>\r\n  <FunctionNumber>48</FunctionNumber>\r\n  <Summa>10.00</Summa>\r\n"
     "</TransactionBlock>",
     "TransactionBlock",
     {{"FunctionNumber", "48"}, {"Summa", "10.00"}}},
    {"EveryByteAbove127ComesBackAsItWas",
     "<T><V>" + AllHighBytes() + "</V></T>", "T", {{"V", AllHighBytes()}}},
    {"NestedElementsGiveTheirTextWithoutBlankNodes",
     "<T><Group>\n    <A>1</A>\n    <B> 2 </B>\n  </Group><Empty>  </Empty><E/></T>", "T",
     {{"Group", "1 2 "}, {"Empty", ""}, {"E", ""}}},
    {"AttributesAreNeverFields", "<T><A x=\"1\">v</A></T>", "T", {{"A", "v"}}},
    {"OtherNodeKinds",
     "<T>text<!--note--><?pi data?><![CDATA[<raw>]]><x:N xmlns:x=\"u\">n</x:N></T>", "T",
     {{"", "text"}, {"", "note"}, {"pi", "data"}, {"", "<raw>"}, {"N", "n"}}},
    {"ReferencesAreReadAndWhat1251LacksIsAQuestionMark",
     "<T><A>&lt;&amp;&#x41;&#1040;&#x4E2D;</A></T>", "T", {{"A", "<&A\xC0?"}}},
    {"LineEndsInTextAreNormalised", "<T><A>1\r\n2\r3</A></T>", "T", {{"A", "1\n2\n3"}}},
    {"JournalEntryIsTheFirstOne",
     "<Journal>\r\n  <JournalEntry>\r\n    <A>1</A>\r\n  </JournalEntry>\r\n"
     "  <JournalEntry><B>2</B></JournalEntry>\r\n</Journal>",
     "Journal/JournalEntry",
     {{"A", "1"}}},
    {"DeclarationEncodingIsNotApplied",
     "<T><A>\xCF\xF0\xE8\xE2\xE5\xF2</A></T>", "T", {{"A", "\xCF\xF0\xE8\xE2\xE5\xF2"}}},
};

// The lambda makes each case's name the test suffix, e.g.
// All/Reads.ChildrenNamesAndTexts/IndentedElements.
INSTANTIATE_TEST_SUITE_P(All, Reads, ::testing::ValuesIn(kReadCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Each case must make Children return false. Either LoadXml refuses the text (unclosed, mismatched
// tag, undeclared prefix, control byte, empty), or the path matches nothing.
TEST(XmlDocument, WhatDoesNotLoadOrSelectGivesNothing) {
  const struct {
    std::string text;
    const char* path;
  } cases[] = {
      {kDeclaration + "<T><A>1</A>", "T"},                           // not closed
      {kDeclaration + "<T><A>1</B></T>", "T"},                       // wrong closing tag
      {kDeclaration + "<T><p:A>1</p:A></T>", "T"},                   // undeclared prefix
      {kDeclaration + "<T><A>\x01</A></T>", "T"},                    // control byte
      {kDeclaration + "<Journal><A>1</A></Journal>", "Journal/JournalEntry"},
      {kDeclaration + "<Journal><JournalEntry/></Journal>", "TransactionBlock"},
      {kDeclaration + "<T><A>1</A>" + '\0' + "</T>", "T"},         // a NUL ends the text
      {"", "T"},
  };
  // The std::string keeps the embedded NUL. As its note says, loading stops there, which leaves
  // <T> unclosed.
  for (const auto& c : cases) {
    Fields fields;
    EXPECT_FALSE(Children(c.text, c.path, &fields)) << c.text;
  }
}

// A failed LoadXml must drop the document loaded before it, not leave it selectable.
TEST(XmlDocument, FailedLoadForgetsTheDocumentBefore) {
  auto doc = XmlDocument::Create();
  ASSERT_TRUE(doc->LoadXml(kDeclaration + "<T><A>1</A></T>"));
  ASSERT_NE(doc->SelectSingleNode("T"), nullptr);
  EXPECT_FALSE(doc->LoadXml(kDeclaration + "<T><A>1</A>"));
  EXPECT_EQ(doc->SelectSingleNode("T"), nullptr);
}

TEST(XmlDocument, ManyDistinctNamesDoNotPileUp) {
  // Each block brings new names; the parser's name dictionary is renewed
  // before it grows large, and documents stay readable throughout.
  auto doc = XmlDocument::Create();
  // 30000 loads of names about 49 bytes long put roughly 1.5 MB of distinct names through a single
  // XmlDocument. These texts have no declaration.
  for (int i = 0; i < 30000; ++i) {
    const std::string name = "Name" + std::to_string(i) + std::string(40, 'x');
    ASSERT_TRUE(doc->LoadXml("<T><" + name + ">v</" + name + "></T>"));
    std::vector<XmlDocument::Node> children;
    doc->ChildNodes(doc->SelectSingleNode("T"), children);
    ASSERT_EQ(children.size(), 1u);
    ASSERT_EQ(XmlDocument::BaseName(children[0]), name);
  }
}

// A listening socket on 127.0.0.1; Touched() tells whether anyone connected.
class Listener {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname reads back.
  // The backlog only has to hold one connection for Touched to see.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(fd_, 4);
    socklen_t len = sizeof(addr);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }
  bool Touched() const {
    pollfd p{fd_, POLLIN, 0};
    // A pending connection makes the listening socket readable. poll waits up to 100 ms, so a
    // connection that was never accepted still counts.
    return poll(&p, 1, 100) > 0;
  }

 private:
  int fd_;
  int port_ = 0;
};

// Six texts point outward: an external DTD by URL and by path, external general and parameter
// entities, and XInclude. The test passes only if no text holds SECRET and nothing connects to the
// listener.
TEST(XmlDocument, NeverReachesAFileOrTheNetwork) {
  const std::filesystem::path secret =
      std::filesystem::temp_directory_path() / ("viewer_secret_" + std::to_string(getpid()));
  std::ofstream(secret) << "SECRET";
  Listener listener;
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x";
  const std::string file = "file://" + secret.string();
  const std::string texts[] = {
      "<!DOCTYPE T SYSTEM \"" + url + "\"><T><A>&e;</A></T>",
      "<!DOCTYPE T SYSTEM \"" + secret.string() + "\"><T><A>1</A></T>",
      "<!DOCTYPE T [<!ENTITY e SYSTEM \"" + file + "\">]><T><A>&e;</A></T>",
      "<!DOCTYPE T [<!ENTITY e SYSTEM \"" + url + "\">]><T><A>&e;</A></T>",
      "<!DOCTYPE T [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><T><A>1</A></T>",
      "<T xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + file +
          "\" parse=\"text\"/></T>",
  };
  for (const std::string& text : texts) {
    auto doc = XmlDocument::Create();
    // The result of LoadXml is ignored: either outcome is allowed, but whenever T is selectable
    // its text must not contain the file's contents.
    doc->LoadXml(kDeclaration + text);
    const XmlDocument::Node node = doc->SelectSingleNode("T");
    if (node != nullptr) {
      EXPECT_EQ(XmlDocument::Text(node).find("SECRET"), std::string::npos);
    }
  }
  EXPECT_FALSE(listener.Touched());
  std::filesystem::remove(secret);
}

TEST(XmlDocument, EntitiesDeclaredInTheBlockAreNotExpanded) {
  // Ten levels of ten references each: 10^10 bytes if expanded.
  std::string dtd = "<!DOCTYPE T [<!ENTITY e0 \"lol\">";
  for (int level = 1; level < 10; ++level) {
    dtd += "<!ENTITY e" + std::to_string(level) + " \"";
    // Each level holds ten references to the level below, ending at e0.
    for (int i = 0; i < 10; ++i) dtd += "&e" + std::to_string(level - 1) + ";";
    dtd += "\">";
  }
  dtd += "]>";
  Fields bomb;
  // The whole document must be refused, not merely loaded with the references left unexpanded.
  EXPECT_FALSE(Children(kDeclaration + dtd + "<T><A>&e9;</A></T>", "T", &bomb));
  // A small one loads; its references give no text.
  Fields small;
  ASSERT_TRUE(Children(kDeclaration + "<!DOCTYPE T [<!ENTITY e \"x\">]><T><A>a&e;b</A>&e;</T>",
                       "T", &small));
  // A reference inside A gives nothing, so a&e;b reads "ab". The bare &e; under T shows up as a
  // child named e with empty text.
  EXPECT_EQ(small, (Fields{{"A", "ab"}, {"e", ""}}));
}

TEST(XmlDocument, ErrorsAreSilent) {
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  auto doc = XmlDocument::Create();
  // Three faulty loads run while stdout and stderr are captured: a mismatched tag, a missing
  // external DTD with an undefined entity, and two leading high bytes with no declaration.
  doc->LoadXml(kDeclaration + "<T><A>1</B>");
  doc->LoadXml(kDeclaration + "<!DOCTYPE T SYSTEM \"/nonexistent/x.dtd\"><T>&undefined;</T>");
  doc->LoadXml("\xFF\xFE<T/>");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
