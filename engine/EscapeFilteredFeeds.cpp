// The escape-filtered line feeds: PosType 14 "Vectron", 15 "POSWare", 16
// "HRK", 17 "PowerTill", 18 "ALOHA", 19 "Casio QT2100" and 22 "CRS 3000".
// They share one sequence of steps (FeedEscapeFiltered) and differ only in
// their rules: the bytes they drop or clear the line with, their matchers,
// their line ends and how a finished line is output.
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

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

// While the matchers are at rest, text that starts no command is appended,
// dropped bytes are dropped and clearing bytes clear the line (the matchers
// see neither); everything else goes byte by byte.
constexpr RunBytes RunOf(const ByteRoles& roles) {
  ByteSet text{};
  ByteSet dropped{};
  ByteSet clears{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (roles[b] == ByteRole::kText && !kCommandStarts.Has(b)) text = text.With(b);
    if (roles[b] == ByteRole::kDropped) dropped = dropped.With(b);
    if (roles[b] == ByteRole::kClears) clears = clears.With(b);
  }
  return {text, dropped, clears};
}

// How a finished, non-empty line is output.
enum class LineOutput {
  kWhole,                // unchanged
  kAfterLastDle,         // only the text after its last DLE, if it has one
  kUnlessWelcome,        // not at all when it holds "Welcome to"
  kWithoutLeadingBlank,  // without its first byte when that is a blank
};

constexpr char kWelcome[] = "Welcome to";

// Shapes `text` by the output rule; false when the line is not output.
bool ShapeLine(LineOutput output, std::string_view& text) {
  switch (output) {
    case LineOutput::kWhole:
      return true;
    case LineOutput::kAfterLastDle: {
      const std::string_view::size_type dle = text.rfind(static_cast<char>(ctl::kDle));
      if (dle != std::string_view::npos) text.remove_prefix(dle + 1);
      return true;
    }
    case LineOutput::kUnlessWelcome:
      return text.find(kWelcome) == std::string_view::npos;
    case LineOutput::kWithoutLeadingBlank:
      if (!text.empty() && text[0] == static_cast<char>(ctl::kBlank)) text.remove_prefix(1);
      return true;
  }
  return true;
}


// The bytes that do nothing to a cleared line: those that clear it again
// and those that are dropped.
constexpr ByteSet NoOpsOnClearedLine(const ByteRoles& roles) {
  ByteSet set{};
  for (int c = 0; c < 256; ++c) {
    const auto b = static_cast<unsigned char>(c);
    if (roles[b] == ByteRole::kClears || roles[b] == ByteRole::kDropped) set = set.With(b);
  }
  return set;
}

}  // namespace

struct CFilter::EscapeFilterRules {
  constexpr EscapeFilterRules(const ByteRoles& byteRoles, bool trimLine, LineOutput lineOutput)
      : roles(byteRoles),
        run(RunOf(byteRoles)),
        afterClear(NoOpsOnClearedLine(byteRoles)),
        trim(trimLine),
        output(lineOutput) {}

  ByteRoles roles;
  RunBytes run;
  ByteSet afterClear;
  // Trailing blanks are trimmed before the line is output.
  bool trim;
  LineOutput output;
};

// `clearing`: matchers whose match empties the line; they see every stored
// byte. `cuts`: matchers whose match is cut off the line; they see counted
// bytes only.
void CFilter::FeedEscapeFiltered(const EscapeFilterRules& rules, const MatcherGroup& clearingGroup,
                                 const MatcherGroup& cutsGroup, const unsigned char* data,
                                 unsigned int count) {
  CommandMatchers clearing(clearingGroup);
  CommandMatchers cuts(cutsGroup);
  // Inlined in both loops of FeedSteps: left to itself the compiler makes
  // the steps a call per byte, which the one-byte calls pay for twice.
  const auto step = [=, this, &cuts, &clearing, &rules](unsigned int& i)
                        __attribute__((always_inline)) {
    const unsigned char c = data[i];
    const ByteRole role = rules.roles[c];
    if (role == ByteRole::kDropped) return;
    if (role == ByteRole::kClears) {
      ClearLine();
      // What follows that would only clear it again is passed over.
      i = SkipRun(rules.afterClear, data, i + 1, count) - 1;
      return;
    }
    StoreByte(c);
    if (clearing.MustStep(c)) {
      bool cleared = false;
      clearing.Step([&](CPatStr& m) { cleared |= m.Step(c); });
      if (cleared) {
        ClearLine();
        return;
      }
    }
    if (role == ByteRole::kLineEnd) {
      m_line[m_lineLength] = '\0';
      // Trimmed as TrimLine would; the buffer is cleared next.
      std::string_view text = rules.trim ? TrimmedTextTo(m_lineLength) : TextTo(m_lineLength);
      if (!text.empty() && ShapeLine(rules.output, text)) EmitText(text);
      ClearLine();
      return;
    }
    ++m_lineLength;
    if (cuts.MustStep(c)) cuts.Step([&](CPatStr& m) { StripMatch(m, c); });
  };
  const auto run = [=, this, &cuts, &clearing, &rules](unsigned int i) {
    return clearing.AtRest() && cuts.AtRest() ? AppendRun(rules.run, data, i, count) : i;
  };
  FeedSteps(count, step, run);
}

MatcherGroup CFilter::Pt14Cuts() {
  return MatcherGroup(kCommandStarts, &m_pt14EscBang, &m_pt14EscI);
}

MatcherGroup CFilter::Pt15Clearing() {
  return MatcherGroup(kCommandStarts, &m_pt15EscBang, &m_pt15EscU, &m_pt15EscV, &m_pt15EscI);
}

MatcherGroup CFilter::Pt16Cuts() {
  return MatcherGroup(kCommandStarts, &m_pt16EscBangParen, &m_pt16EscBang1, &m_pt16GsR1,
                      &m_pt16EscP, &m_pt16EscR, &m_pt16EscD, &m_pt16GsV1);
}

MatcherGroup CFilter::Pt18Clearing() {
  return MatcherGroup(kCommandStarts, &m_pt18EscV, &m_pt18EscBang, &m_pt18EscE, &m_pt18EscM,
                      &m_pt18EscR);
}

MatcherGroup CFilter::Pt19Clearing() { return MatcherGroup(kCommandStarts, &m_pt19EscC0); }

MatcherGroup CFilter::Pt19Cuts() {
  return MatcherGroup(kCommandStarts, &m_pt19EscBang, &m_pt19GsB);
}

MatcherGroup CFilter::Pt22Cuts() {
  return MatcherGroup(kCommandStarts, &m_pt22EscBang, &m_pt22GsB, &m_pt22EscR);
}

void CFilter::FeedPosType14(const unsigned char* data, unsigned int count) {
  static constexpr ByteRoles kRoles = Roles({ctl::kNul}, {}, kCrLf);
  static constexpr EscapeFilterRules kRules{kRoles, false, LineOutput::kWhole};
  FeedEscapeFiltered(kRules, MatcherGroup(), Pt14Cuts(), data, count);
}

void CFilter::FeedPosType15(const unsigned char* data, unsigned int count) {
  static constexpr ByteRoles kRoles = Roles({ctl::kNul}, {}, kCrLf);
  static constexpr EscapeFilterRules kRules{kRoles, true, LineOutput::kWhole};
  FeedEscapeFiltered(kRules, Pt15Clearing(), MatcherGroup(), data, count);
}

void CFilter::FeedPosType16(const unsigned char* data, unsigned int count) {
  static constexpr ByteRoles kRoles = Roles({ctl::kNul}, {}, kCrLf);
  static constexpr EscapeFilterRules kRules{kRoles, false, LineOutput::kWhole};
  FeedEscapeFiltered(kRules, MatcherGroup(), Pt16Cuts(), data, count);
}

void CFilter::FeedPosType17(const unsigned char* data, unsigned int count) {
  static constexpr ByteRoles kRoles = Roles({}, {ctl::kNul}, kCrLf);
  static constexpr EscapeFilterRules kRules{kRoles, false, LineOutput::kAfterLastDle};
  FeedEscapeFiltered(kRules, MatcherGroup(), MatcherGroup(), data, count);
}

void CFilter::FeedPosType18(const unsigned char* data, unsigned int count) {
  static constexpr ByteRoles kRoles =
      Roles({ctl::kNul, ctl::kSoh}, {}, {ctl::kCr, ctl::kLf, ctl::kBel});
  static constexpr EscapeFilterRules kRules{kRoles, true, LineOutput::kUnlessWelcome};
  FeedEscapeFiltered(kRules, Pt18Clearing(), MatcherGroup(), data, count);
}

void CFilter::FeedPosType19(const unsigned char* data, unsigned int count) {
  static constexpr ByteRoles kRoles = Roles({}, {ctl::kNul, ctl::kSoh}, kCrLf);
  static constexpr EscapeFilterRules kRules{kRoles, true, LineOutput::kWithoutLeadingBlank};
  FeedEscapeFiltered(kRules, Pt19Clearing(), Pt19Cuts(), data, count);
}

void CFilter::FeedPosType22(const unsigned char* data, unsigned int count) {
  static constexpr ByteRoles kRoles = Roles({ctl::kNul, ctl::kEnq}, {ctl::kSoh}, kCrLf);
  static constexpr EscapeFilterRules kRules{kRoles, false, LineOutput::kWhole};
  FeedEscapeFiltered(kRules, MatcherGroup(), Pt22Cuts(), data, count);
}
