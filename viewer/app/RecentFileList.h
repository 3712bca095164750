// RecentFileList is the framework's list of recently used files: at most
// four full paths, the latest first, kept in the program's profile under
// HKEY_CURRENT_USER\Software\Tallyview\Tallyview\Recent File List as the
// values File1 to File4. The menu shows no such list; the profile keeps it.
#ifndef POSBRIDGE_VIEWER_APP_RECENTFILELIST_H_
#define POSBRIDGE_VIEWER_APP_RECENTFILELIST_H_

#include <string>
#include <vector>

class RecentFileList {
 public:
  static constexpr char kKey[] = "Software\\Tallyview\\Tallyview\\Recent File List";
  static constexpr int kSize = 4;

  // Reads the list from the profile (nothing when it is missing).
  void ReadList();
  // Puts `path` first (moving it up when it is listed), drops what falls
  // beyond four entries, and writes the list back.
  void Add(const std::string& path);

  const std::vector<std::string>& Files() const { return m_files; }

 private:
  void WriteList() const;

  std::vector<std::string> m_files;
};

#endif  // POSBRIDGE_VIEWER_APP_RECENTFILELIST_H_
