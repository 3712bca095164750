// One run of the checker's "Check": the whole template text as the one
// template of all three sections, and the sample data cut into lines.
#ifndef POSBRIDGE_CHECKER_TEMPLATECHECK_H_
#define POSBRIDGE_CHECKER_TEMPLATECHECK_H_

#include <string>
#include <vector>

#include "checker/CTemplateParser.h"

class TemplateCheck {
 public:
  // Replaces every CR LF by CR and cuts at CR as strtok(data, "\r") does:
  // runs of CR are one separator and no piece is empty. A lone LF stays
  // inside its piece.
  static std::vector<std::string> SplitData(const std::string& data);

  // Closes the parser's receipt, loads templateText as PROLOG, BODY and
  // EPILOG, and passes every piece of data to ProcessLine in order. The
  // parser's sink sees the matches as they happen.
  static void Run(CTemplateParser& parser, const std::string& templateText,
                  const std::string& data);
};

#endif  // POSBRIDGE_CHECKER_TEMPLATECHECK_H_
