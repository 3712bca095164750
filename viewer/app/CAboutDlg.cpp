#include "viewer/app/CAboutDlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "viewer/app/Resource.h"
#include "viewer/app/TallyviewIcons.h"

namespace {

constexpr int kIconPixels = 32;
constexpr int kDialogFontPoints = 8;

// Dialog units of the dialog's font: a quarter of the average character
// width across, an eighth of the height down.
class Units {
 public:
  explicit Units(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    x_ = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    y_ = metrics.height();
  }
  int X(int units) const { return (units * x_ + 2) / 4; }
  int Y(int units) const { return (units * y_ + 4) / 8; }
  QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }

 private:
  int x_;
  int y_;
};

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("IDD_ABOUTBOX"));
  setWindowTitle(QStringLiteral("About Tallyview"));
  QFont font(QStringLiteral("MS Shell Dlg"));
  font.setPointSize(kDialogFontPoints);
  setFont(font);
  const Units units(font);
  setFixedSize(units.X(235), units.Y(55));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("IDR_MAINFRAME"));
  icon->setPixmap(TallyviewIcon().pixmap(kIconPixels, kIconPixels));
  icon->setGeometry(units.X(11), units.Y(17), kIconPixels, kIconPixels);

  auto* version = new QLabel(QString::fromLatin1(kVersionLine), this);
  version->setGeometry(units.Rect(40, 10, 119, 8));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setGeometry(units.Rect(178, 7, 50, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
