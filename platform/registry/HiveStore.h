// Where the registry hives live on disk, and the safe way to read and change
// them (see platform/registry/Registry.h for the whole contract).
//
// The store keeps the last parsed content of each hive file and parses the
// file again only when it was replaced or changed on disk, so a damaged line
// is reported once per version of the file. Modify() changes a hive under
// an exclusive flock of "<hive>.reg.lock" (HiveLock: never through a link,
// and given up after a few seconds) on the freshest content and
// replaces the file by renaming a fully written temporary file
// ("<hive>.reg.tmp-XXXXXX", flocked by its writer until renamed) over it;
// a write first removes the temporary files whose writer died (their lock
// is free), so a killed writer leaves no litter beyond the next write.
// A hive file that is a symbolic link is written through it: the lock, the
// temporary file and the backup sit beside the file where the chain of
// links ends, which is replaced, so the links stay links; folders missing
// there are made. Links are followed as LinkWalk does: one that another
// user may have planted (see LinkWalk.h) is not followed, and the hive
// reads as one that cannot be read. The file is read through RegularFile.
#ifndef POSBRIDGE_PLATFORM_REGISTRY_HIVESTORE_H_
#define POSBRIDGE_PLATFORM_REGISTRY_HIVESTORE_H_

#include <sys/types.h>

#include <array>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/registry/RegistryHive.h"
#include "platform/WinTypes.h"

namespace platform {

enum class Hive { kClassesRoot = 0, kCurrentUser = 1, kLocalMachine = 2 };

class HiveStore {
 public:
  // Names the folder of all three hive files.
  static constexpr const char* kFolderVariable = "POSBRIDGE_REGISTRY_DIR";

  // The process-wide store.
  static HiveStore& Get();

  // "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
  static const char* RootName(Hive hive);
  // The hive's file, from the environment as it is now.
  static std::string FilePath(Hive hive);
  // The user hive's folder when kFolderVariable is not set:
  // $XDG_CONFIG_HOME/posbridge (~/.config/posbridge).
  static std::string UserFolder();

  // The current content; an empty hive when the file does not exist or
  // cannot be read (no read permission, a read error, not enough memory, a
  // link into a folder that may not be entered, a loop of links, a link
  // another user may have planted, or anything but a regular file, such as
  // a FIFO or a folder: the open never waits). Only a file that is not
  // there (ENOENT) counts as missing.
  std::shared_ptr<const RegistryHive> Read(Hive hive);

  // False when the hive is marked read-only, when its links cannot be
  // followed to a file, or when that file, or its folder (the nearest one
  // that exists, if the file is not there yet), may not be written by this
  // user.
  bool Writable(Hive hive);
  // Why Writable() is false ("<folder>: Permission denied", "<hive> is
  // read-only for this program", why the links cannot be followed); empty
  // when it is true.
  std::string WhyNotWritable(Hive hive);
  void SetReadOnly(Hive hive, bool readOnly);

  // Runs change on a copy of the freshest content under the hive's lock and
  // saves the copy when change returns ERROR_SUCCESS and sets `changed`.
  // Returns change's result, ERROR_CANTREAD for a hive file that cannot be
  // read for any reason but its absence (it is left as it is, links
  // included: what it holds is unknown), ERROR_ACCESS_DENIED for a hive
  // that may not be written, or ERROR_CANTWRITE when the hive's lock could
  // not be taken or the file could not be replaced (said on standard
  // error).
  using Change = std::function<LONG(RegistryHive& hive, bool& changed)>;
  LONG Modify(Hive hive, const Change& change);

 private:
  struct Cached {
    std::string path;
    std::string target;  // where path's links end (canonical); empty if they cannot be followed
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    off_t size = 0;
    mode_t mode = 0;
    bool damaged = false;     // lines were skipped: keep a backup before rewriting
    bool unreadable = false;  // exists but could not be read: never rewritten
    std::string text;  // the file's bytes that content was parsed from
    std::shared_ptr<const RegistryHive> content;
  };

  HiveStore() = default;

  // Brings the cached entry up to date with the file; mutex_ held. An
  // unchanged inode, size and time stamp is taken as an unchanged file
  // unless verify is set: then the bytes are read and compared (a file
  // renamed over the hive can reuse the old inode within one clock tick).
  const Cached& Refresh(Hive hive, bool verify = false);
  // Makes entry the empty content of a hive file that is missing or cannot
  // be read (saying why once); mutex_ held.
  static const Cached& Unreadable(Cached& entry, Hive hive, const std::string& path,
                                  const std::string& target, bool missing,
                                  const std::string& reason);
  // Whether the hive may be written at `target`, the file where its links
  // end; otherwise false with why in *why (when not null); mutex_ held.
  bool WritableLocked(Hive hive, const std::string& target, std::string* why) const;
  // Removes dead writers' temporary files, writes text to a temporary file
  // beside path and renames it over path, keeping the old file as
  // path + ".bak" when backup is set. The new file takes the old one's
  // attributes (KeepAttributes), or `mode` where there was none; false
  // when they cannot be kept. path is the hive's file where its links end;
  // called under that file's lock.
  static bool Replace(const std::string& path, const std::string& text, mode_t mode,
                      bool backup);

  std::mutex mutex_;
  std::array<Cached, 3> cache_;
  std::array<bool, 3> read_only_{};
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_REGISTRY_HIVESTORE_H_
