// A journal parser for tests that keeps every transaction it is handed.
#ifndef POSBRIDGE_VIEWER_PARSERPROBE_H_
#define POSBRIDGE_VIEWER_PARSERPROBE_H_

#include <string_view>
#include <vector>

#include "viewer/CPOSItouchParser.h"

class ParserProbe : public CPOSItouchParser {
 public:
  void OnTransaction(FieldMap& fields) override { seen.push_back(fields); }

  void Feed(std::string_view bytes) {
    Parse(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }

  std::vector<FieldMap> seen;
};

#endif  // POSBRIDGE_VIEWER_PARSERPROBE_H_
