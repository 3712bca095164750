// XmlDocument is the viewer's XML document object, on libxml2, with just
// the operations the journal parser needs: load a document from ANSI text,
// select the first node on a slash path of element names, list a node's
// children in document order, and read a child's local name and text.
//
// Loading is safe for any input: no network access, no DTD loading, no
// external entities and no entity substitution into the tree; libxml2's
// limits on entity amplification, nesting depth and node size stay on
// (no XML_PARSE_HUGE), and an external entity loader that refuses every
// resource is installed, so a document never reaches a file or the
// network. A document whose distinct names take more than about 80 KB
// does not load, which keeps loading linear in the text's size. Errors
// are silent.
//
// The text is Windows-1251 (cut at its first NUL byte). It is handed to
// libxml2 as UTF-8, whatever encoding its declaration names, as a text
// converted from the ANSI code page would be; names and values come back
// as 1251, '?' for characters 1251 lacks. The document keeps no white
// space: a text node made only of blanks, tabs, CRs and LFs is neither a
// child nor part of an element's text.
#ifndef POSBRIDGE_VIEWER_XMLDOCUMENT_H_
#define POSBRIDGE_VIEWER_XMLDOCUMENT_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlParserCtxt;

class XmlDocument {
 public:
  using Node = const _xmlNode*;

  // Null when libxml2 cannot give a parser.
  static std::unique_ptr<XmlDocument> Create();
  ~XmlDocument();

  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Replaces the document by `ansi`; true when it is well-formed XML. A
  // text that is not leaves the document empty.
  bool LoadXml(std::string_view ansi);

  // The first element reached from the document by `path` ("A/B": the
  // first child element A of the document, then its first child element
  // B); null when there is none.
  Node SelectSingleNode(std::string_view path) const;

  // The children of `node` that count (all but white-space text), in
  // document order.
  void ChildNodes(Node node, std::vector<Node>& children) const;

  // An element's or a processing instruction's local name, an entity
  // reference's name; empty for text, CDATA and comments.
  static std::string BaseName(Node node);
  // An element's text: the text and CDATA of its descendants in document
  // order (a reference to an entity declared in the document gives no
  // text); the content of any other node.
  static std::string Text(Node node);

 private:
  explicit XmlDocument(_xmlParserCtxt* ctxt);
  void Free();
  void RenewParserWhenDictionaryGrows();

  _xmlParserCtxt* ctxt_;
  _xmlDoc* doc_ = nullptr;
  std::string utf8_;  // the text handed to libxml2, kept to reuse its buffer
};

#endif  // POSBRIDGE_VIEWER_XMLDOCUMENT_H_
