// For DisplayCheck_test: a library whose metadata says it is a platform
// plugin, offering the platform "posbridgestandin", in a folder of the
// build tree that Qt does not search unless told to. Only its metadata is
// read; it is never loaded as a platform.
#include <QObject>
#include <QtPlugin>

namespace {

class StandInPlatformPlugin : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                    "StandInPlatformPlugin.json")
};

}  // namespace

#include "StandInPlatformPlugin.moc"
