/*
 * Loads and saves the designer's settings as text values under one registry key of the current
 * user. Key opens or creates that key and reads or writes string values; ParseInt and ParseBool
 * turn read text into values. Anything missing, not a string, too long or malformed comes back as
 * nullopt, so Load puts the field's default in its place. Save keeps one RegistryOperation open
 * across every write and goes on after a value fails. The connection string passes through
 * ConnectionString::WithoutPasswords in both directions.
 */
#include "designer/FormStorage.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "designer/ConnectionString.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryOperation.h"

namespace {

constexpr const char* kFindText = "ReplaceDialog1.FindText";
constexpr const char* kReplaceText = "ReplaceDialog1.ReplaceText";
constexpr const char* kLeftPanelWidth = "LeftPanel.Width";
constexpr const char* kDosToWindows = "CheckBox1.Checked";
constexpr const char* kFilter = "Filter";
constexpr const char* kStr = "Str";
constexpr const char* kIndex = "Index";
constexpr const char* kDir = "Dir";
constexpr const char* kLeft = "Left";
constexpr const char* kTop = "Top";
constexpr const char* kWidth = "Width";
constexpr const char* kHeight = "Height";
constexpr const char* kState = "State";

// The key, opened for reading, closed when the object goes.
class Key {
 public:
  // Writing creates the key if absent. Reading only opens it, so on a first start ok_ stays false
  // and every Text gives nullopt, which Load turns into the defaults.
  explicit Key(bool write) {
    if (write) {
      ok_ = RegCreateKeyExA(HKEY_CURRENT_USER, FormStorage::kKey, 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, &key_,
                            nullptr) == ERROR_SUCCESS;
    } else {
      ok_ = RegOpenKeyExA(HKEY_CURRENT_USER, FormStorage::kKey, 0, KEY_READ, &key_) ==
            ERROR_SUCCESS;
    }
  }
  ~Key() {
    if (ok_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  std::optional<std::string> Text(const char* name) const {
    if (!ok_) return std::nullopt;
    DWORD type = 0;
    // size is in and out: the buffer's capacity going in, the bytes read coming out. A value
    // longer than kMaxText bytes makes the query fail, so it reads as its default.
    DWORD size = FormStorage::kMaxText;
    std::vector<BYTE> data(size);
    if (RegQueryValueExA(key_, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data.data()), size);
    // The stored size counts the terminator, so cutting at the first NUL drops it: "36" stored as
    // 3 bytes reads as the 2-character "36". A value stored without a terminator keeps all its
    // bytes.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
  }

  bool SetText(const char* name, const std::string& value) {
    // size + 1 also writes the terminating NUL.
    return ok_ && RegSetValueExA(key_, name, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
  }

  bool ok() const { return ok_; }

 private:
  HKEY key_ = nullptr;
  bool ok_ = false;
};

// Spaces are trimmed at both ends only, and the rest must be one whole base-10 number that fits an
// int. " 3 " gives 3. "3x" stops strtol at 'x' and gives nullopt. "99999999999" exceeds the int
// range and gives nullopt. "" or all spaces give nullopt.
std::optional<int> ParseInt(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view s = *text;
  const size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const std::string digits(s.substr(start, s.find_last_not_of(' ') - start + 1));
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(digits.c_str(), &end, 10);
  if (end == digits.c_str() || *end != '\0' || errno == ERANGE || value < -2147483647L - 1 ||
      value > 2147483647L) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<bool> ParseBool(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string lower;
  // ASCII case is ignored, so "TRUE", "True" and "1" all read as true; any other text, such as
  // "yes", reads as nullopt.
  for (char c : *text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "true" || lower == "1") return true;
  if (lower == "false" || lower == "0") return false;
  return std::nullopt;
}

}  // namespace

FormStorage FormStorage::Load() {
  const Key key(false);
  FormStorage s;
  s.find_text = key.Text(kFindText).value_or("");
  s.replace_text = key.Text(kReplaceText).value_or("");
  s.left_panel_width = ParseInt(key.Text(kLeftPanelWidth)).value_or(kDefaultLeftPanelWidth);
  s.dos_to_windows = ParseBool(key.Text(kDosToWindows)).value_or(false);
  s.filter_index = ParseInt(key.Text(kFilter)).value_or(0);
  // Passwords are stripped on reading too, so one written into the value by hand never reaches the
  // form.
  s.connection = ConnectionString::WithoutPasswords(key.Text(kStr).value_or(""));
  s.model_index = ParseInt(key.Text(kIndex)).value_or(0);
  s.folder = key.Text(kDir).value_or("");
  const std::optional<int> width = ParseInt(key.Text(kWidth));
  const std::optional<int> height = ParseInt(key.Text(kHeight));
  // A placement exists only when both size values parse; left, top and state fall back to their
  // defaults one by one.
  if (width && height) {
    s.placement = Placement{ParseInt(key.Text(kLeft)).value_or(0),
                            ParseInt(key.Text(kTop)).value_or(0), *width, *height,
                            ParseInt(key.Text(kState)).value_or(kNormal)};
  }
  return s;
}

bool FormStorage::Save() const {
  // One operation: a lock another program holds is waited for once.
  const platform::RegistryOperation operation;
  Key key(true);
  if (!key.ok()) return false;
  // Each later line calls SetText before `&& ok`, so an earlier failure neither skips the
  // remaining writes nor is forgotten.
  bool ok = key.SetText(kFindText, find_text);
  ok = key.SetText(kReplaceText, replace_text) && ok;
  ok = key.SetText(kLeftPanelWidth, std::to_string(left_panel_width)) && ok;
  ok = key.SetText(kDosToWindows, dos_to_windows ? "True" : "False") && ok;
  ok = key.SetText(kFilter, std::to_string(filter_index)) && ok;
  ok = key.SetText(kStr, ConnectionString::WithoutPasswords(connection)) && ok;
  ok = key.SetText(kIndex, std::to_string(model_index)) && ok;
  ok = key.SetText(kDir, folder) && ok;
  // Without a placement the five window values are not written, so any placement stored earlier
  // stays in the key.
  if (placement) {
    ok = key.SetText(kLeft, std::to_string(placement->left)) && ok;
    ok = key.SetText(kTop, std::to_string(placement->top)) && ok;
    ok = key.SetText(kWidth, std::to_string(placement->width)) && ok;
    ok = key.SetText(kHeight, std::to_string(placement->height)) && ok;
    ok = key.SetText(kState, std::to_string(placement->state)) && ok;
  }
  return ok;
}
