// CPOSItouchParser finds the transaction blocks in a byte stream, loads
// each into an XML document and hands the fields of its transaction to
// OnTransaction. It also holds the view configuration's tables, read by
// LoadViewConfig, and the renaming rules' operation ApplyTransform.
//
// Blocks: "<TransactionBlock>" ... "</TransactionBlock>" (fields: the
// children of the root) and "<Journal>" ... "</Journal>" (fields: the
// children of the first JournalEntry), found anywhere in the input by four
// CPatStr matchers. The closing tag alone decides the query; an opening tag
// inside a block starts the block again. A block, an open block and
// partial tags carry over from one Parse call to the next. Only the block
// being collected is held in memory.
//
// The view configuration is lines of text (LF ends, CR LF read alike):
// "[name]" starts a section; "//" starts a comment; sections TRANSFORM
// (old=new), PROLOG / BODY / EPILOG (function numbers), PARAM_TEXT_FORMAT
// (field=width[,flags]), PROLOG_EVENT_PARAM (field[,message]); any other
// section name is a comma list of function numbers whose title template
// lines follow. Nothing in it is an error. A line is read into 1023
// characters: a longer one (after its trailing white space) is cut there.
// A title section's lines are held once, whatever its header repeats: the
// tables cost memory in proportion to the text.
//
// Single-threaded; OnTransaction runs inside Parse.
#ifndef POSBRIDGE_VIEWER_CPOSITOUCHPARSER_H_
#define POSBRIDGE_VIEWER_CPOSITOUCHPARSER_H_

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CPatStr.h"
#include "viewer/FieldMap.h"
#include "viewer/ViewTables.h"
#include "viewer/XmlDocument.h"

class CPOSItouchParser {
 public:
  template <typename Value>
  using Table = std::map<std::string, Value, ByteOrder>;

  // What the splitter puts in front of every block.
  static constexpr std::string_view kDeclaration =
      "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n";
  // Longest configuration line read, in characters.
  static constexpr size_t kMaxConfigLine = 1023;

  CPOSItouchParser();
  virtual ~CPOSItouchParser();

  CPOSItouchParser(const CPOSItouchParser&) = delete;
  CPOSItouchParser& operator=(const CPOSItouchParser&) = delete;

  // Feeds `length` bytes through the block splitter; every block completed
  // is parsed and reported (OnTransaction) before Parse returns.
  void Parse(const unsigned char* data, size_t length);

  // Loads `text` (up to its first NUL) into the document: -1 when it is
  // well-formed XML, 0 otherwise (and when there is no document object).
  short LoadXml(const std::string& text);

  // Collects the fields of the node `query` selects in the loaded document
  // (a later child of the same name wins; with m_dos2Win the values go from
  // OEM 866 to ANSI 1251) and calls OnTransaction, also with no fields.
  // Nothing happens when the query selects nothing.
  void ProcessNode(const std::string& query);

  // Renames keys of `fields` by the TRANSFORM rules, in key order of the
  // old name, each rule seeing the result of those before it.
  void ApplyTransform(FieldMap& fields) const;

  // Empties `tokens`, then appends the pieces of `text` between runs of
  // `delimiters`, each trimmed of white space (a blank piece gives an empty
  // token); leading and trailing delimiters give nothing.
  static void Split(const std::string& text, const std::string& delimiters,
                    std::deque<std::string>& tokens);

  // Replaces the titles, renaming rules, database actions and text formats
  // by what `text` defines, and adds (or resets) its watched fields.
  void LoadViewConfig(const std::string& text);

  // One transaction; `fields` may be changed.
  virtual void OnTransaction(FieldMap& fields) = 0;

  // The tables, as the configuration left them. A function number's titles
  // are its runs in file order; TitleLinesOf writes them out.
  const Table<std::vector<TitleRun>>& Titles() const { return m_titles; }
  // The title lines of `number` written out, each as often as the rendering
  // prints it (a copy per repeat: for tests and small tables); empty when
  // it has no title section.
  std::vector<std::string> TitleLinesOf(const std::string& number) const;
  const Table<std::string>& Transform() const { return m_transform; }
  const Table<int>& DbActions() const { return m_dbAction; }
  const Table<TextFormat>& TextFormats() const { return m_textFormat; }
  const Table<EventParam>& EventParams() const { return m_eventParams; }

  bool Dos2Win() const { return m_dos2Win; }
  void SetDos2Win(bool on) { m_dos2Win = on; }

 protected:
  std::unique_ptr<XmlDocument> m_xmlDoc;
  Table<std::vector<TitleRun>> m_titles;
  Table<std::string> m_transform;
  bool m_dos2Win = false;
  Table<int> m_dbAction;
  Table<TextFormat> m_textFormat;
  Table<EventParam> m_eventParams;

 private:
  // One byte through the splitter's steps.
  void StepByte(unsigned char b);
  // Whether a byte other than '<' would leave every matcher that sees it in
  // state 0 (and so may be taken in a run).
  bool MatchersIdle() const;
  void StartBlock(std::string_view tag);
  void EndBlock(const char* query);
  // One configuration line, in the current section.
  void ReadConfigLine(std::string_view line);
  void ReadTextFormatLine(const std::string& line);
  // A line of the current title section: the section's lines are made, and
  // handed to its function numbers, at its first line.
  void ReadTitleLine(std::string line);

  CPatStr m_journalOpen;
  CPatStr m_journalClose;
  CPatStr m_blockOpen;
  CPatStr m_blockClose;
  // The block being collected, with the declaration in front of its
  // opening tag.
  std::string m_buffer;
  bool m_inBlock = false;

  // Reading the configuration: the current section, the function numbers
  // of a title section and the lines read into it (none before its first).
  std::string m_section;
  std::deque<std::string> m_sectionNumbers;
  std::shared_ptr<TitleLines> m_sectionLines;
  std::vector<XmlDocument::Node> m_children;
};

#endif  // POSBRIDGE_VIEWER_CPOSITOUCHPARSER_H_
