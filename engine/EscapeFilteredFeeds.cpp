// The escape-filtered line feeds: PosType 14 "Vectron", 15 "POSWare", 16
// "HRK", 17 "PowerTill", 18 "ALOHA", 19 "Casio QT2100" and 22 "CRS 3000".
// They share one sequence of steps (FeedEscapeFiltered) and differ only in
// their rules: the bytes they drop or clear the line with, their matchers,
// their line ends and how a finished line is output.
#include <array>
#include <initializer_list>
#include <span>
#include <string>

#include "engine/CFilter.h"
#include "engine/CommandMatchers.h"
#include "engine/ControlBytes.h"

namespace {

// What a byte does before it is stored.
enum class ByteRole : unsigned char {
  kText,     // stored, then seen by the matchers
  kDropped,  // ignored
  kClears,   // empties the line and is not stored
  kLineEnd,  // stored, seen by the clearing matchers, then ends the line
};

using ByteRoles = std::array<ByteRole, 256>;

constexpr ByteRoles Roles(std::initializer_list<unsigned char> dropped,
                          std::initializer_list<unsigned char> clears,
                          std::initializer_list<unsigned char> lineEnds) {
  ByteRoles roles{};
  roles.fill(ByteRole::kText);
  for (unsigned char c : dropped) roles[c] = ByteRole::kDropped;
  for (unsigned char c : clears) roles[c] = ByteRole::kClears;
  for (unsigned char c : lineEnds) roles[c] = ByteRole::kLineEnd;
  return roles;
}

constexpr std::initializer_list<unsigned char> kCrLf = {ctl::kCr, ctl::kLf};

// Every printer command that these feeds match begins with ESC or GS.
constexpr ByteSet kCommandStarts = {ctl::kEsc, ctl::kGs};

// How a finished, non-empty line is output.
enum class LineOutput {
  kWhole,                // unchanged
  kAfterLastDle,         // only the text after its last DLE, if it has one
  kUnlessWelcome,        // not at all when it holds "Welcome to"
  kWithoutLeadingBlank,  // without its first byte when that is a blank
};

constexpr char kWelcome[] = "Welcome to";

// Shapes `text` by the output rule; false when the line is not output.
bool ShapeLine(LineOutput output, std::string& text) {
  switch (output) {
    case LineOutput::kWhole:
      return true;
    case LineOutput::kAfterLastDle: {
      const std::string::size_type dle = text.rfind(static_cast<char>(ctl::kDle));
      if (dle != std::string::npos) text.erase(0, dle + 1);
      return true;
    }
    case LineOutput::kUnlessWelcome:
      return text.find(kWelcome) == std::string::npos;
    case LineOutput::kWithoutLeadingBlank:
      if (!text.empty() && text[0] == static_cast<char>(ctl::kBlank)) text.erase(0, 1);
      return true;
  }
  return true;
}

}  // namespace

struct CFilter::EscapeFilterRules {
  using Matchers = std::span<const CommandMatchers::Matcher>;

  ByteRoles roles;
  // Matchers whose match empties the line; they see every stored byte.
  Matchers clearing;
  // Matchers whose match is cut off the line; they see counted bytes only.
  Matchers cuts;
  // Trailing blanks are trimmed before the line is output.
  bool trim;
  LineOutput output;
};

void CFilter::FeedEscapeFiltered(const EscapeFilterRules& rules, const unsigned char* data,
                                 unsigned int count) {
  CommandMatchers clearing(*this, rules.clearing, kCommandStarts);
  CommandMatchers cuts(*this, rules.cuts, kCommandStarts);
  for (unsigned int i = 0; i < count; ++i) {
    const unsigned char c = data[i];
    const ByteRole role = rules.roles[c];
    if (role == ByteRole::kDropped) continue;
    if (role == ByteRole::kClears) {
      ClearLine();
      continue;
    }
    StoreByte(c);
    if (clearing.MustStep(c)) {
      bool cleared = false;
      clearing.Step([&](CPatStr& m) { cleared |= m.Step(c); });
      if (cleared) {
        ClearLine();
        continue;
      }
    }
    if (role == ByteRole::kLineEnd) {
      m_line[m_lineLength] = '\0';
      if (rules.trim) TrimLine(false);
      if (m_lineLength != 0) {
        std::string text = LineText();
        if (ShapeLine(rules.output, text)) EmitLine(std::move(text));
      }
      ClearLine();
      continue;
    }
    ++m_lineLength;
    if (cuts.MustStep(c)) cuts.Step([&](CPatStr& m) { StripMatch(m, c); });
  }
}

void CFilter::FeedPosType14(const unsigned char* data, unsigned int count) {
  static constexpr CPatStr CFilter::*kCuts[] = {&CFilter::m_pt14EscBang, &CFilter::m_pt14EscI};
  static constexpr EscapeFilterRules kRules = {
      Roles({ctl::kNul}, {}, kCrLf), {}, kCuts, false, LineOutput::kWhole};
  FeedEscapeFiltered(kRules, data, count);
}

void CFilter::FeedPosType15(const unsigned char* data, unsigned int count) {
  static constexpr CPatStr CFilter::*kClearing[] = {&CFilter::m_pt15EscBang, &CFilter::m_pt15EscU,
                                                   &CFilter::m_pt15EscV, &CFilter::m_pt15EscI};
  static constexpr EscapeFilterRules kRules = {
      Roles({ctl::kNul}, {}, kCrLf), kClearing, {}, true, LineOutput::kWhole};
  FeedEscapeFiltered(kRules, data, count);
}

void CFilter::FeedPosType16(const unsigned char* data, unsigned int count) {
  static constexpr CPatStr CFilter::*kCuts[] = {
      &CFilter::m_pt16EscBangParen, &CFilter::m_pt16EscBang1, &CFilter::m_pt16GsR1,
      &CFilter::m_pt16EscP,         &CFilter::m_pt16EscR,     &CFilter::m_pt16EscD,
      &CFilter::m_pt16GsV1};
  static constexpr EscapeFilterRules kRules = {
      Roles({ctl::kNul}, {}, kCrLf), {}, kCuts, false, LineOutput::kWhole};
  FeedEscapeFiltered(kRules, data, count);
}

void CFilter::FeedPosType17(const unsigned char* data, unsigned int count) {
  static constexpr EscapeFilterRules kRules = {
      Roles({}, {ctl::kNul}, kCrLf), {}, {}, false, LineOutput::kAfterLastDle};
  FeedEscapeFiltered(kRules, data, count);
}

void CFilter::FeedPosType18(const unsigned char* data, unsigned int count) {
  static constexpr CPatStr CFilter::*kClearing[] = {&CFilter::m_pt18EscV, &CFilter::m_pt18EscBang,
                                                   &CFilter::m_pt18EscE, &CFilter::m_pt18EscM,
                                                   &CFilter::m_pt18EscR};
  static constexpr EscapeFilterRules kRules = {
      Roles({ctl::kNul, ctl::kSoh}, {}, {ctl::kCr, ctl::kLf, ctl::kBel}), kClearing, {}, true,
      LineOutput::kUnlessWelcome};
  FeedEscapeFiltered(kRules, data, count);
}

void CFilter::FeedPosType19(const unsigned char* data, unsigned int count) {
  static constexpr CPatStr CFilter::*kClearing[] = {&CFilter::m_pt19EscC0};
  static constexpr CPatStr CFilter::*kCuts[] = {&CFilter::m_pt19EscBang, &CFilter::m_pt19GsB};
  static constexpr EscapeFilterRules kRules = {
      Roles({}, {ctl::kNul, ctl::kSoh}, kCrLf), kClearing, kCuts, true,
      LineOutput::kWithoutLeadingBlank};
  FeedEscapeFiltered(kRules, data, count);
}

void CFilter::FeedPosType22(const unsigned char* data, unsigned int count) {
  static constexpr CPatStr CFilter::*kCuts[] = {&CFilter::m_pt22EscBang, &CFilter::m_pt22GsB,
                                               &CFilter::m_pt22EscR};
  static constexpr EscapeFilterRules kRules = {
      Roles({ctl::kNul, ctl::kEnq}, {ctl::kSoh}, kCrLf), {}, kCuts, false, LineOutput::kWhole};
  FeedEscapeFiltered(kRules, data, count);
}
