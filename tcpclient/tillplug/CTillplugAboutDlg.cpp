/*
 * Builds the control's About box in Qt: a fixed-size dialog laid out in dialog units of its own
 * font, with a painted icon, two text lines from the resources and an OK button that accepts. The
 * icon repeats the control's design-time look, a white rectangle with its inscribed ellipse, drawn
 * through a CPainterDC over a QPainter. Run shows the box modally, and only on the thread of a
 * QApplication.
 */
#include "tcpclient/tillplug/CTillplugAboutDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QThread>

#include "platform/control/qt/CPainterDC.h"
#include "platform/control/qt/DialogUnits.h"
#include "tcpclient/tillplug/Resource.h"

namespace {

constexpr int kIconPixels = 32;

// Icon 1: the control as it looks at design time.
QPixmap ControlIcon() {
  QPixmap icon(kIconPixels, kIconPixels);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setPen(Qt::black);
  painter.setBrush(QColor(0x80, 0xA0, 0xD0));
  CPainterDC dc(&painter);
  // Inset 2 px at the sides and 6 px at top and bottom: (2,6)-(30,26), a 28 x 20 shape centred in
  // the 32-pixel square.
  const RECT bounds = {2, 6, kIconPixels - 2, kIconPixels - 6};
  dc.FillRect(&bounds, GetStockObject(WHITE_BRUSH));
  dc.Ellipse(&bounds);
  return icon;
}

}  // namespace

CTillplugAboutDlg::CTillplugAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QString::fromLatin1(IDD_ABOUTBOX_TILLPLUG));
  setWindowTitle(QString::fromLatin1(kAboutCaption));
  // The font is set before the units are built from font(), so every size and position below
  // scales with this font.
  setFont(platform::DialogUnits::Font(QString::fromLatin1(kDialogFontFamily),
                                      kDialogFontPoints));
  const platform::DialogUnits units(font());
  setFixedSize(units.Size(kAboutWidth, kAboutHeight));

  auto* icon = new QLabel(this);
  icon->setPixmap(ControlIcon());
  // Only the position is in dialog units; the size stays 32 pixels so it matches the pixmap
  // exactly.
  icon->setGeometry(units.X(10), units.Y(10), kIconPixels, kIconPixels);

  auto* version = new QLabel(QString::fromLatin1(kAboutVersionLine), this);
  version->setGeometry(units.Rect(40, 10, 170, 8));
  auto* about = new QLabel(QString::fromLatin1(kAboutSecondLine), this);
  about->setGeometry(units.Rect(40, 25, 170, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setGeometry(units.Rect(221, 7, 32, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CTillplugAboutDlg::Run() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // qobject_cast yields null when there is no application or only a QCoreApplication, and widgets
  // may only be shown on the application's thread.
  if (app == nullptr || QThread::currentThread() != app->thread()) return;
  CTillplugAboutDlg dialog;
  dialog.exec();
}
