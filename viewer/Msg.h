// Msg is one message of the host product's protocol log: a header of three
// parts separated by "|", then "|" and parameters written key<value>,
// separated by ",". FromString reads a line (cut at its first NUL) as the
// log writer's reader does; ToString writes the form it reads, so a line
// read, written and read again gives the same message.
#ifndef POSBRIDGE_VIEWER_MSG_H_
#define POSBRIDGE_VIEWER_MSG_H_

#include <map>
#include <string>

#include "viewer/FieldMap.h"

class Msg {
 public:
  using Params = FieldMap;

  Msg();
  virtual ~Msg();

  // Replaces the parts and parameters by those of `line`: the first three
  // "|"-separated tokens (runs of "|" count as one, leading ones skipped)
  // are the parts; everything after the "|" that ended the third is the
  // parameter list. With fewer than three tokens there are no parameters.
  virtual void FromString(std::string line);
  // part1|part2|part3, then "|" and the parameters when there are any. The
  // pointer stays valid until the next call on the object.
  virtual const char* ToString();
  // key<value>,key<value>,... in key order; empty without parameters.
  virtual const char* ParamsToString();

  // Adds the entries of a parameter list to `params`: from each position
  // on, the key runs to the next "<" and the value to the next ">,"; the
  // last value ends before the text's last character. A later key wins.
  static void ParseParams(std::string text, Params& params);

  const std::string& Part1() const { return m_part1; }
  const std::string& Part2() const { return m_part2; }
  const std::string& Part3() const { return m_part3; }
  const Params& Parameters() const { return m_params; }

 private:
  void AppendParams();

  std::string m_text;
  std::string m_part1;
  std::string m_part2;
  std::string m_part3;
  Params m_params;
};

#endif  // POSBRIDGE_VIEWER_MSG_H_
