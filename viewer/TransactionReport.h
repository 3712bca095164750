// TransactionReport is the journal parser that renders what it finds: the
// parse run (Build > Parse) and the rendering of one transaction, writing
// the report through the edit-control operations of EditText. A window
// derives from it and hands over its panes' bytes.
//
// Report: the banner "----- Parsing dd-mm-yyyy hh:mm:ss-----", then one
// piece per transaction: the message of a watched field whose value
// changed, "[TITLES BLOCK]" (block info on), the title lines of the
// function number or the fallback line FunctionName/FunctionNumber, and,
// with block info on, "[DB]", the field listing under its database action
// or the WARNING line; then the closing banner. Lines end in CR LF.
//
// The transactions' text stops growing at a bound (kMaxReportBytes): a
// line that would take it past the bound is left out with all after it,
// the run still goes through every transaction (watched fields keep
// following their values), and one line behind the text says where it
// was cut. Running out of memory in the run cuts the report there too
// instead of ending the program, and no allocation failure leaves
// RunParse: when the text does not fit into the output, the cut line
// stands in its place (or nothing does, when even that does not fit). The
// closing banner is always written once the opening one is: its room is
// made with it.
//
// The switch "Dos2Win" (key SOFTWARE\Velmar\BREVANT\POS, machine hive
// first, then the user's; created when missing) is read at every run:
// "1" converts every value from OEM 866 to ANSI 1251.
#ifndef POSBRIDGE_VIEWER_TRANSACTIONREPORT_H_
#define POSBRIDGE_VIEWER_TRANSACTIONREPORT_H_

#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/CPOSItouchParser.h"
#include "viewer/EditText.h"

class TransactionReport : public CPOSItouchParser {
 public:
  static constexpr char kRegistryKey[] = "SOFTWARE\\Velmar\\BREVANT\\POS";
  static constexpr char kDos2WinValue[] = "Dos2Win";
  static constexpr char kNoSource[] = "Load xml log file!";
  static constexpr char kNoConfig[] = "Load view confg file!";
  // A title line stops growing here: placeholders whose filling would take
  // it further stay as written.
  static constexpr size_t kMaxTitleLine = 1 << 20;
  // The transactions' text of a run stops growing here.
  static constexpr size_t kMaxReportBytes = size_t{256} << 20;

  // The local time of the banner.
  using Clock = std::function<std::tm()>;

  TransactionReport();

  // The parse run: `source` is parsed with the view configuration `config`
  // (read up to its first NUL) and the report replaces the text of
  // `output`; with an empty source or configuration only the message(s)
  // are appended to it.
  void RunParse(std::string_view source, std::string_view config, EditText& output);

  // Appends one transaction's piece to the report; may add the keys
  // FunctionNumber and FunctionName to `fields` and renames keys.
  void OnTransaction(FieldMap& fields) override;

  bool ShowBlockInfo() const { return m_showBlockInfo != 0; }
  void SetShowBlockInfo(bool on) { m_showBlockInfo = on ? 1 : 0; }
  // The transactions' text of the last run.
  const std::string& Output() const { return m_output; }
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  // The bound of the transactions' text (kMaxReportBytes unless changed).
  void SetReportLimit(size_t bytes) { m_reportLimit = bytes; }

  // Whether the registry switch is on (read from the registry each call).
  static bool ReadDos2Win();

  // What a window shows of `report`, a text RunParse wrote, when it cannot
  // hold all of it: the lines that end within its first `bytes` bytes
  // (the closing banner aside), a line saying the report was cut there,
  // and the closing banner.
  static std::string Shortened(std::string_view report, size_t bytes);

 protected:
  std::string m_output;
  unsigned char m_showBlockInfo = 0;

 private:
  // Appends the pieces to the transactions' text, all or (when they would
  // take it past the bound, or it is cut already) none; the first refusal
  // cuts the report at the current transaction.
  bool Append(std::initializer_list<std::string_view> pieces);
  // The run up to the opening banner: the switch, the messages of empty
  // panes, the configuration and the banner. False when the run stops
  // there (an empty pane). Allocation failures other than the
  // configuration's leave it.
  bool StartRun(std::string_view source, std::string_view config, EditText& output);
  // The transactions' text, its cut line, and the closing banner into
  // `output`, making do with what memory allows.
  void EndRun(EditText& output);
  // Appends the title lines of `runs` filled from `fields`, each as often
  // as its run repeats it, up to the bound.
  void AppendTitles(const std::vector<TitleRun>& runs, const FieldMap& fields);
  // `title` with its placeholders filled from `fields` (in m_line when it
  // has any).
  std::string_view FillTitle(const std::string& title, const FieldMap& fields);
  void AppendFieldLines(const FieldMap& fields);
  // The line behind a cut report, saying where it was cut.
  std::string CutLine() const;

  Clock m_clock;
  size_t m_reportLimit = kMaxReportBytes;
  // Transactions of the current run so far; the one the report was cut in
  // (0: not cut); whether memory ran out.
  size_t m_transactions = 0;
  size_t m_cutAt = 0;
  bool m_outOfMemory = false;
  std::string m_line;  // the title line being filled
  std::string m_scratch;
};

#endif  // POSBRIDGE_VIEWER_TRANSACTIONREPORT_H_
