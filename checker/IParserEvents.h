// The event sink of CTemplateParser, and the checker's handling of a
// match's parameters.
//
// The parser reports a compile failure through OnError(-1, message), a
// PROLOG match as OnReceiptBegin() then OnPrologMatch(params), an EPILOG
// match as OnReceiptEnd() then OnEpilogMatch(params), and a BODY match as
// OnBodyMatch(params). Each match operation works on its own copy of the
// map: it normalises the parameters (NormaliseParams) and lists them
// (PrintParams). The sink runs under the parser's lock and must not call
// back into the parser. The parser owns its sink and deletes it.
#ifndef POSBRIDGE_CHECKER_IPARSEREVENTS_H_
#define POSBRIDGE_CHECKER_IPARSEREVENTS_H_

#include <string>

#include "checker/ParamMap.h"

class IParserEvents {
 public:
  // Size of the buffer a listed line is formatted in; a longer line is cut
  // to kLineBufferSize - 1 characters.
  static constexpr size_t kLineBufferSize = 1024;
  // The longest key a numbered part can be rebuilt into.
  static constexpr size_t kMaxPartKeyLength = 255;

  // Returns true; shows nothing (the checker lists no errors).
  virtual bool OnError(int code, std::string text);
  virtual void OnReceiptBegin();
  virtual void OnReceiptEnd();
  virtual void OnPrologMatch(ParamMap params);
  virtual void OnBodyMatch(ParamMap params);
  virtual void OnEpilogMatch(ParamMap params);
  virtual ~IParserEvents();

  // Trims every value, then joins the numbered parts NAME__1, NAME__2, ...
  // into NAME in ascending order of their numbers (read as atol reads
  // them). A part whose key does not format back from its number ("%s__%d")
  // stays as it is, and its base gets an empty value appended.
  void NormaliseParams(ParamMap& params);

  // For each parameter in key order: "Name: %s , Value: %s\n" to the
  // debugger output (standard error) and "Name:%s, Value:%s" to the main
  // window's result list, if there is one.
  void PrintParams(const ParamMap& params);

 private:
  void ListMatch(ParamMap params);
};

// Removes leading and trailing blanks (0x20 only). A text of blanks only
// stays as it is.
void TrimSpaces(std::string& s);

#endif  // POSBRIDGE_CHECKER_IPARSEREVENTS_H_
