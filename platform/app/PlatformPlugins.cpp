/*
 * Collects the lowercased names of the Qt platform plugins found in the folders Qt searches, so
 * Has can answer for a name in any case. The constructor builds the library paths and scans each
 * path's platforms subfolder. When a folder is given, it also scans that folder and each path
 * directly. AddFolder keeps only libraries whose metadata names the platform integration
 * interface.
 */
#include "platform/app/PlatformPlugins.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// The interface every platform plugin names in its metadata.
constexpr char kIntegrationInterface[] = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";
constexpr char kPlatformsFolder[] = "/platforms";

// Qt's library paths, as QCoreApplication gives them once it exists.
std::vector<std::string> LibraryPaths() {
  std::vector<std::string> paths;
  const char* variable = std::getenv("QT_PLUGIN_PATH");
  const std::string list = variable != nullptr ? variable : "";
  size_t start = 0;
  // Splits on ':' and drops empty entries, so "/a::/b:" gives /a and /b. Letting start reach
  // size()+1 ends the loop after the last entry, and an empty list gives nothing.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) paths.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  paths.push_back(QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath)).toStdString());
  std::error_code error;
  // The running program's own folder. It is skipped when the link cannot be read.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) paths.push_back(program.parent_path().string());
  return paths;
}

}  // namespace

PlatformPlugins::PlatformPlugins(const std::string& plugin_folder) {
  std::vector<std::string> paths = LibraryPaths();
  // With a folder given, it is appended to the paths. Every path, including Qt's own, is then
  // scanned directly as well as through its platforms subfolder.
  if (!plugin_folder.empty()) {
    paths.push_back(plugin_folder);
    for (const std::string& path : paths) AddFolder(path);
  }
  for (const std::string& path : paths) AddFolder(path + kPlatformsFolder);
}

std::string PlatformPlugins::Key(std::string platform) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values. For
  // example, "PosbridgeStandin" becomes "posbridgestandin".
  for (char& c : platform) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return platform;
}

bool PlatformPlugins::Has(const std::string& platform) const { return names_.count(Key(platform)) != 0; }

void PlatformPlugins::AddFolder(const std::string& folder) {
  const QDir dir(QFile::decodeName(folder.c_str()));
  for (const QString& name : dir.entryList(QDir::Files)) {
    if (!QLibrary::isLibrary(name)) continue;
    const QJsonObject metadata = QPluginLoader(dir.filePath(name)).metaData();
    // Plugins of other kinds are skipped here, so their keys never count as platforms.
    if (metadata.value(QStringLiteral("IID")).toString() != QLatin1String(kIntegrationInterface)) continue;
    const QJsonArray keys =
        metadata.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
    // One plugin may offer several keys, and each is stored lowercased.
    for (const auto& key : keys) names_.insert(Key(key.toString().toStdString()));
  }
}

}  // namespace platform
