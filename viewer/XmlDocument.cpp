#include "viewer/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <mutex>

#include "viewer/AnsiCodec.h"

namespace {

// Options of every load: no network, errors silent. Left out on purpose:
// XML_PARSE_DTDLOAD, XML_PARSE_NOENT, XML_PARSE_HUGE. The declaration's
// encoding is ignored: the text is UTF-8 by then.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;

// Bytes of names a load may bring into the parser's dictionary, which
// interns every element, attribute and instruction name (and short texts).
// libxml2 2.9's dictionary stops widening its hash table at a few thousand
// entries, after which each new name walks chains that grow with all the
// names before it: a block of a hundred thousand distinct names took
// seconds. Past the bound libxml2 refuses the name and the load fails, so
// the cost of a load stays linear in its size. The bound counts the
// dictionary's string pools, which grow fourfold (1,000, 4,000, 16,000,
// 64,000 bytes): with the renewal below, a block may bring 80,000 bytes of
// names, some 5,000 names of 15 characters.
constexpr size_t kMaxNameBytes = 64 << 10;
// A dictionary past this after a load is replaced by a fresh parser's, so
// that each load has the room above whatever came before.
constexpr size_t kRenewDictionaryBytes = 16 << 10;

void SilentError(void*, xmlErrorPtr) {}
void SilentGenericError(void*, const char*, ...) {}

// Refuses every external resource (DTDs, entities).
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternal);
  });
}

std::string_view View(const xmlChar* text) {
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text));
}

bool IsBlankText(const xmlNode* node) {
  if (node->type != XML_TEXT_NODE) return false;
  for (const xmlChar* p = node->content; p != nullptr && *p != 0; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  }
  return true;
}

bool IsElementNamed(const xmlNode* node, std::string_view name) {
  if (node->type != XML_ELEMENT_NODE) return false;
  const std::string_view local = View(node->name);
  if (node->ns == nullptr || node->ns->prefix == nullptr) return local == name;
  const std::string_view prefix = View(node->ns->prefix);
  return name.size() == prefix.size() + 1 + local.size() && name.substr(0, prefix.size()) == prefix &&
         name[prefix.size()] == ':' && name.substr(prefix.size() + 1) == local;
}

// Appends the text of `node`'s descendants, walking the tree without
// recursion.
void AppendDescendantText(const xmlNode* node, std::string& utf8) {
  const xmlNode* n = node->children;
  while (n != nullptr) {
    if ((n->type == XML_TEXT_NODE && !IsBlankText(n)) || n->type == XML_CDATA_SECTION_NODE) {
      utf8 += View(n->content);
    }
    // Entity references are not followed: their children are the entity's.
    if (n->type == XML_ELEMENT_NODE && n->children != nullptr) {
      n = n->children;
      continue;
    }
    while (n != nullptr && n->next == nullptr) {
      n = n->parent;
      if (n == node) return;
    }
    if (n != nullptr) n = n->next;
  }
}

// A parser whose dictionary takes at most kMaxNameBytes of names more.
xmlParserCtxtPtr NewParser() {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt != nullptr) xmlDictSetLimit(ctxt->dict, kMaxNameBytes);
  return ctxt;
}

std::string ToAnsi(std::string_view utf8) {
  std::string ansi;
  ansi.reserve(utf8.size());
  AnsiCodec::Get().AppendAnsi(utf8, ansi);
  return ansi;
}

}  // namespace

std::unique_ptr<XmlDocument> XmlDocument::Create() {
  InitLibrary();
  xmlParserCtxtPtr ctxt = NewParser();
  if (ctxt == nullptr) return nullptr;
  return std::unique_ptr<XmlDocument>(new XmlDocument(ctxt));
}

XmlDocument::XmlDocument(_xmlParserCtxt* ctxt) : ctxt_(ctxt) {}

XmlDocument::~XmlDocument() {
  Free();
  xmlFreeParserCtxt(ctxt_);
}

void XmlDocument::Free() {
  if (doc_ != nullptr) xmlFreeDoc(doc_);
  doc_ = nullptr;
}

bool XmlDocument::LoadXml(std::string_view ansi) {
  Free();
  const size_t nul = ansi.find('\0');
  if (nul != std::string_view::npos) ansi = ansi.substr(0, nul);
  utf8_.clear();
  AnsiCodec::Get().AppendUtf8(ansi, utf8_);
  if (utf8_.size() > static_cast<size_t>(INT_MAX)) return false;
  // Messages that bypass the parser's own handler are silenced too.
  xmlSetGenericErrorFunc(nullptr, SilentGenericError);
  xmlSetStructuredErrorFunc(nullptr, SilentError);
  doc_ = xmlCtxtReadMemory(ctxt_, utf8_.data(), static_cast<int>(utf8_.size()), nullptr,
                           nullptr, kParseOptions);
  // A prefix without its namespace declaration makes the text ill-formed;
  // a name the dictionary refused leaves the document unfinished.
  if (doc_ != nullptr && (ctxt_->nsWellFormed == 0 || ctxt_->errNo == XML_ERR_NO_MEMORY)) Free();
  RenewParserWhenDictionaryGrows();
  return doc_ != nullptr;
}

void XmlDocument::RenewParserWhenDictionaryGrows() {
  // The dictionary outlives the documents; a source full of distinct names
  // would fill it. A document keeps its own reference to the dictionary.
  if (ctxt_->dict == nullptr || xmlDictGetUsage(ctxt_->dict) <= kRenewDictionaryBytes) return;
  xmlParserCtxtPtr fresh = NewParser();
  if (fresh == nullptr) return;
  xmlFreeParserCtxt(ctxt_);
  ctxt_ = fresh;
}

XmlDocument::Node XmlDocument::SelectSingleNode(std::string_view path) const {
  if (doc_ == nullptr) return nullptr;
  const xmlNode* node = reinterpret_cast<const xmlNode*>(doc_);
  while (node != nullptr) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    const xmlNode* child = node->children;
    while (child != nullptr && !IsElementNamed(child, step)) child = child->next;
    if (slash == std::string_view::npos) return child;
    node = child;
    path.remove_prefix(slash + 1);
  }
  return nullptr;
}

void XmlDocument::ChildNodes(Node node, std::vector<Node>& children) const {
  children.clear();
  if (node == nullptr) return;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (!IsBlankText(child)) children.push_back(child);
  }
}

std::string XmlDocument::BaseName(Node node) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
      return ToAnsi(View(node->name));
    default:
      return std::string();
  }
}

std::string XmlDocument::Text(Node node) {
  if (node->type == XML_ELEMENT_NODE) {
    std::string utf8;
    AppendDescendantText(node, utf8);
    return ToAnsi(utf8);
  }
  if (node->type == XML_ENTITY_REF_NODE) return std::string();
  return ToAnsi(View(node->content));
}
