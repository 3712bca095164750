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
  // With normalise set, parameters are recorded as the checker lists them
  // (after NormaliseParams), else as the parser gave them.
  explicit RecordingEvents(std::vector<std::string>* log, bool normalise = false)
      : log_(log), normalise_(normalise) {}

  bool OnError(int code, std::string text) override {
    log_->push_back("error " + std::to_string(code) + " " + text);
    return true;
  }
  void OnReceiptBegin() override { log_->push_back("begin"); }
  void OnReceiptEnd() override { log_->push_back("end"); }
  void OnPrologMatch(ParamMap params) override { Record("prolog", params); }
  void OnBodyMatch(ParamMap params) override { Record("body", params); }
  void OnEpilogMatch(ParamMap params) override { Record("epilog", params); }

  // "section{name=value,name=value}".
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
  void Record(const char* section, ParamMap& params) {
    if (normalise_) NormaliseParams(params);
    log_->push_back(Format(section, params));
  }

  std::vector<std::string>* log_;
  bool normalise_;
};

#endif  // POSBRIDGE_CHECKER_RECORDINGEVENTS_H_
