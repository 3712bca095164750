// ProtocolLog turns the host product's protocol log into Journal blocks,
// one per message line, in the form the journal parser reads with the
// query Journal/JournalEntry.
#ifndef POSBRIDGE_VIEWER_PROTOCOLLOG_H_
#define POSBRIDGE_VIEWER_PROTOCOLLOG_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "viewer/Msg.h"

class ProtocolLog {
 public:
  // Longest piece read as one line; a longer line is read as several.
  static constexpr size_t kMaxLine = 9999;

  // The journal text of a whole log file: its CR LF read as LF, each line
  // (or piece of kMaxLine characters, cut at a NUL byte) that is not empty
  // read as a message, and its block appended.
  static std::string ToJournal(std::string_view file);

  // Appends the Journal block of `msg`: its parameters as elements of one
  // JournalEntry, in key order, nothing escaped.
  static void AppendBlock(const Msg& msg, std::string& journal);
};

#endif  // POSBRIDGE_VIEWER_PROTOCOLLOG_H_
