/*
 * Builds the fixed-size About dialog, placing each child in dialog units taken from the dialog
 * font: an icon, a version line, a line on what the program is, and a default OK button that
 * accepts the dialog.
 */
#include "checker/app/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "platform/control/qt/DialogUnits.h"
#include "checker/app/ProgramIcon.h"
#include "checker/app/Resource.h"

namespace {
constexpr int kIconPixels = 32;
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("IDD_ABOUTBOX"));
  setWindowTitle(QStringLiteral("About Rulebench"));
  // The font must be set first, because the units below are measured from it.
  setFont(platform::DialogUnits::Font(QString::fromLatin1(kDialogFontFamily), kDialogFontPoints));
  const platform::DialogUnits units(font());
  setFixedSize(units.Size(235, 55));

  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(kIconPixels, kIconPixels));
  // The position is in dialog units, but the size stays in pixels to match the 32-pixel pixmap.
  icon->setGeometry(units.X(11), units.Y(17), kIconPixels, kIconPixels);

  auto* version = new QLabel(QStringLiteral("Rulebench Version %1").arg(kRulebenchVersion), this);
  version->setGeometry(units.Rect(40, 10, 119, 8));
  auto* about = new QLabel(QStringLiteral("Receipt template checker"), this);
  about->setGeometry(units.Rect(40, 25, 119, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setGeometry(units.Rect(178, 7, 50, 16));
  // As the default button, OK is pressed by Enter anywhere in the dialog.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
