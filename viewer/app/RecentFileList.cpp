/*
 * Keeps the recent-file list in memory and mirrors it to the registry values File1 to File4 under
 * kKey. ReadList replaces the in-memory list with whatever values can be read. Add edits the list
 * and then WriteList rewrites every slot, deleting the slots past the list's end, so the registry
 * matches the list.
 */
#include "viewer/app/RecentFileList.h"

#include <algorithm>

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryOperation.h"

namespace {

// Longest path read back.
constexpr DWORD kMaxPathBytes = 4096;

// Slot 0 is File1 and slot 3 is File4.
std::string ValueName(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

void RecentFileList::ReadList() {
  m_files.clear();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (int i = 0; i < kSize; ++i) {
    std::string path(kMaxPathBytes, '\0');
    DWORD size = kMaxPathBytes;
    if (RegQueryValueExA(key, ValueName(i).c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(path.data()), &size) != ERROR_SUCCESS) {
      continue;
    }
    // The size can count a terminating NUL, so the path is cut at whichever comes first: "/j.xml"
    // stored with its NUL gives size 7 and a NUL at 6, leaving 6 bytes.
    path.resize(std::min<size_t>(size, path.find('\0')));
    // Missing and empty slots are skipped, so later entries move up.
    if (!path.empty()) m_files.push_back(path);
  }
  RegCloseKey(key);
}

void RecentFileList::Add(const std::string& path) {
  // Removing an equal entry first keeps the list free of duplicates before the path goes to the
  // front.
  m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
  m_files.insert(m_files.begin(), path);
  if (m_files.size() > static_cast<size_t>(kSize)) m_files.resize(kSize);
  WriteList();
}

void RecentFileList::WriteList() const {
  // One registry operation: a lock another program holds is waited for once.
  const platform::RegistryOperation operation;
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;  // the list is simply not kept
  }
  for (int i = 0; i < kSize; ++i) {
    if (static_cast<size_t>(i) < m_files.size()) {
      const std::string& file = m_files[static_cast<size_t>(i)];
      RegSetValueExA(key, ValueName(i).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(file.c_str()),
                     static_cast<DWORD>(file.size() + 1));
    } else {
      // Deleting the unused slots keeps entries left by an earlier, longer list from coming back
      // at the next ReadList.
      RegDeleteValueA(key, ValueName(i).c_str());
    }
  }
  RegCloseKey(key);
}
