#include "viewer/app/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "platform/control/qt/DialogUnits.h"
#include "viewer/app/Resource.h"
#include "viewer/app/TallyviewIcons.h"

namespace {

constexpr int kIconPixels = 32;
constexpr int kDialogFontPoints = 8;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("IDD_ABOUTBOX"));
  setWindowTitle(QStringLiteral("About Tallyview"));
  // The font must be set before `units` is built, because the conversion is derived from font().
  setFont(platform::DialogUnits::Font(QStringLiteral("MS Shell Dlg"), kDialogFontPoints));
  const platform::DialogUnits units(font());
  setFixedSize(units.X(235), units.Y(55));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("IDR_MAINFRAME"));
  icon->setPixmap(TallyviewIcon().pixmap(kIconPixels, kIconPixels));
  // The icon's width and height stay in pixels to match the 32-pixel pixmap; only its position is
  // in dialog units.
  icon->setGeometry(units.X(11), units.Y(17), kIconPixels, kIconPixels);

  auto* version = new QLabel(QString::fromLatin1(kVersionLine), this);
  version->setGeometry(units.Rect(40, 10, 119, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setGeometry(units.Rect(178, 7, 50, 14));
  // As the default button, OK also answers Enter, which closes the dialog through accept().
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
