// CPatStr recognises one fixed byte sequence in a stream that reaches it one
// byte at a time.
//
// It keeps no history but the number of pattern bytes matched so far. Step()
// returns true exactly at the byte that completes the sequence. A byte that
// breaks a partial match sends the matcher back to state 0 and is NOT tried
// again as the first byte of a new match (pattern 1B 64 does not match the
// input 1B 1B 64). After a match the next byte starts from state 0, so two
// matches never share bytes.
//
// The transition table has 256 rows of Length() entries, row-major: the entry
// for byte c in state s lies at c * Length() + s and holds the next state.
// A state fits in a byte, so a pattern is at most 255 bytes long.
//
// Rebuilding (Init, SetHex) replaces the table but keeps the current state,
// so a partial match survives a rebuild with the same pattern. A state that
// the new pattern cannot hold is reset to 0. Stepping a matcher that was
// never built does nothing and reports no match.
#ifndef POSBRIDGE_ENGINE_CPATSTR_H_
#define POSBRIDGE_ENGINE_CPATSTR_H_

#include <deque>
#include <memory>
#include <string>

class CPatStr {
 public:
  static constexpr int kMaxLength = 255;

  CPatStr() = default;
  virtual ~CPatStr() = default;

  CPatStr(const CPatStr&) = delete;
  CPatStr& operator=(const CPatStr&) = delete;

  // Builds the table for the first `length` bytes at `bytes` (any values,
  // NUL included). A length outside 1..kMaxLength leaves an empty matcher.
  void Init(const char* bytes, int length);

  // Builds from a list of hexadecimal byte values separated by any of
  // "|,;" ("0x1B|0x21"). A token without digits gives 0; a value over 0xFF
  // keeps its low 8 bits. A spec without tokens changes nothing.
  void SetHex(const std::string& spec);

  // Feeds one byte; true when it completes the pattern.
  bool Step(unsigned char c) {
    if (m_length == 0) return false;
    const int next = m_table[static_cast<size_t>(c) * m_length + m_state];
    if (next == m_length) {
      m_state = 0;
      return true;
    }
    m_state = next;
    return false;
  }

  int Length() const { return m_length; }
  int State() const { return m_state; }

  // Appends every maximal run of `text` free of `delimiters` to `tokens`.
  static void Split(const std::string& text, std::deque<std::string>& tokens,
                    const std::string& delimiters);

 private:
  int m_length = 0;
  int m_state = 0;
  std::unique_ptr<unsigned char[]> m_table;
};

#endif  // POSBRIDGE_ENGINE_CPATSTR_H_
