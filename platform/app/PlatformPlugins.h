// PlatformPlugins lists the platforms Qt has a plugin for, found where Qt
// looks for them when it makes its application object, without making one:
// the "platforms" folder of each library path (QT_PLUGIN_PATH's folders,
// the plugin folder Qt was installed with, the program's own folder), and,
// where Qt is told of a plugin folder of its own (the "-platformpluginpath"
// argument, else QT_QPA_PLATFORM_PLUGIN_PATH), that folder and the library
// paths themselves.
// A plugin is a library whose metadata names the platform integration
// interface; its keys are the platforms it offers, matched as Qt matches
// them, ignoring case. A qt.conf beside the program is not read (Qt reads
// it only once the application object exists; none is shipped).
#ifndef POSBRIDGE_PLATFORM_APP_PLATFORMPLUGINS_H_
#define POSBRIDGE_PLATFORM_APP_PLATFORMPLUGINS_H_

#include <set>
#include <string>

namespace platform {

class PlatformPlugins {
 public:
  // The plugins Qt finds in this environment, `plugin_folder` being the
  // platform plugin folder it is told of (empty: none).
  explicit PlatformPlugins(const std::string& plugin_folder);

  // `platform` as plugins are matched: in lower case ("XCB" is "xcb").
  static std::string Key(std::string platform);

  // Whether a plugin offers `platform` ("xcb", "XCB", "wayland-egl").
  bool Has(const std::string& platform) const;

  // Every platform offered, in lower case and in order ("eglfs", ...).
  const std::set<std::string>& Names() const { return names_; }

 private:
  // Adds the platforms of the plugins in `folder` (not its subfolders).
  void AddFolder(const std::string& folder);

  std::set<std::string> names_;
};

}  // namespace platform

#endif  // POSBRIDGE_PLATFORM_APP_PLATFORMPLUGINS_H_
