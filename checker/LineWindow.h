// LineWindow holds the most recent lines of a stream, kept joined with CR LF
// between them and nothing after the last, so that the last k lines are
// always one contiguous text and nothing is joined again per template.
// Its storage is kept across Clear, so a steady stream allocates nothing.
#ifndef POSBRIDGE_CHECKER_LINEWINDOW_H_
#define POSBRIDGE_CHECKER_LINEWINDOW_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class LineWindow {
 public:
  size_t size() const { return m_starts.size(); }

  // Adds line as the newest line.
  void Push(std::string_view line);
  // Drops the oldest line; the window must not be empty.
  void PopFront();
  void Clear();

  // The last k lines joined (k <= size()); empty when k is 0.
  std::string_view Tail(size_t k) const;

 private:
  std::string m_text;
  std::vector<size_t> m_starts;  // offset of each line in m_text, oldest first
};

#endif  // POSBRIDGE_CHECKER_LINEWINDOW_H_
