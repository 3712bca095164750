// A parser sink for tests, fuzzing and benchmarks: records every event as
// one line of text instead of listing it.
#ifndef POSBRIDGE_CHECKER_RECORDINGEVENTS_H_
#define POSBRIDGE_CHECKER_RECORDINGEVENTS_H_

#include <string>
#include <vector>

#include "checker/IParserEvents.h"

class RecordingEvents : public IParserEvents {
 public:
  // Events land in *log, which the caller keeps alive as long as the sink.
  explicit RecordingEvents(std::vector<std::string>* log) : log_(log) {}

  bool OnError(int code, std::string text) override {
    log_->push_back("error " + std::to_string(code) + " " + text);
    return true;
  }
  void OnReceiptBegin() override { log_->push_back("begin"); }
  void OnReceiptEnd() override { log_->push_back("end"); }
  void OnPrologMatch(ParamMap params) override { Record("prolog", params); }
  void OnBodyMatch(ParamMap params) override { Record("body", params); }
  void OnEpilogMatch(ParamMap params) override { Record("epilog", params); }

  // "section{name=value,name=value}", parameters as the parser gave them.
  static std::string Format(const char* section, const ParamMap& params) {
    std::string line = section;
    line += '{';
    bool first = true;
    for (const auto& [name, value] : params) {
      if (!first) line += ',';
      first = false;
      line += name + "=" + value;
    }
    return line + "}";
  }

 private:
  void Record(const char* section, const ParamMap& params) {
    log_->push_back(Format(section, params));
  }

  std::vector<std::string>* log_;
};

#endif  // POSBRIDGE_CHECKER_RECORDINGEVENTS_H_
