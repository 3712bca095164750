#include "tcpclient/tillplug/host/CTillplugHostWnd.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <climits>
#include <string_view>

#include "platform/file/RegularFile.h"
#include "platform/file/SaveFile.h"
#include "platform/text/AnsiText.h"
#include "platform/control/qt/CPainterDC.h"
#include "tcpclient/HostMessages.h"

namespace {

constexpr int kFormMargin = 16;
// Lines the status shows before it scrolls.
constexpr int kStatusLines = 12;

// The form the control sits on, drawn as a designer draws it.
class FormView : public QWidget {
 public:
  FormView(ControlSite* site, QWidget* parent) : QWidget(parent), site_(site) {
    setObjectName(QStringLiteral("form"));
    setMinimumSize(260, 120);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xD4, 0xD0, 0xC8));
    if (!site_->HasControl()) return;
    // The device context's defaults: a black pen and a white brush.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    CPainterDC dc(&painter);
    const SIZE size = site_->ExtentPixels();
    const RECT bounds = {kFormMargin, kFormMargin, kFormMargin + size.cx, kFormMargin + size.cy};
    site_->Draw(dc.GetSafeHdc(), bounds);
  }

 private:
  ControlSite* site_;
};

// The status line: read-only text the user may select (a command to
// copy), on the window's background, as tall as its lines. It wraps at the
// words where it can and anywhere else where it must (a long path or
// command has no space to break at), so that no text widens the window.
class StatusView : public QTextEdit {
 public:
  explicit StatusView(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("status"));
    setReadOnly(true);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            this, [this] { FitHeight(); });
    FitHeight();
  }

 private:
  // As tall as the text at the present width, up to kStatusLines lines.
  void FitHeight() {
    const int lineHeight = fontMetrics().lineSpacing();
    const int text = std::max(lineHeight, static_cast<int>(std::ceil(document()->size().height())));
    setFixedHeight(std::min(text, kStatusLines * lineHeight) + 2 * frameWidth());
  }
};

QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

CTillplugHostWnd::CTillplugHostWnd(const char* progId, const std::string& notRegistered,
                                   QWidget* parent)
    : QWidget(parent) {
  setWindowTitle(QStringLiteral("Tillplug host"));
  form_ = new FormView(&site_, this);
  host_ = new QLineEdit(QStringLiteral("127.0.0.1"), this);
  host_->setObjectName(QStringLiteral("host"));
  port_ = new QSpinBox(this);
  port_->setObjectName(QStringLiteral("port"));
  port_->setRange(INT_MIN, INT_MAX);
  port_->setValue(9100);
  text_ = new QLineEdit(this);
  text_->setObjectName(QStringLiteral("text"));
  file_ = new QLineEdit(QStringLiteral("tillplug.ctl"), this);
  file_->setObjectName(QStringLiteral("file"));
  status_ = new StatusView(this);

  auto* peer = new QHBoxLayout;
  peer->addWidget(host_, 1);
  peer->addWidget(port_);
  auto* open = Button(QStringLiteral("Open"), QStringLiteral("open"), this);
  auto* close = Button(QStringLiteral("Close"), QStringLiteral("close"), this);
  peer->addWidget(open);
  peer->addWidget(close);
  auto* sending = new QHBoxLayout;
  sending->addWidget(text_, 1);
  auto* send = Button(QStringLiteral("Send"), QStringLiteral("send"), this);
  sending->addWidget(send);
  auto* saving = new QHBoxLayout;
  saving->addWidget(file_, 1);
  auto* save = Button(QStringLiteral("Save"), QStringLiteral("save"), this);
  auto* load = Button(QStringLiteral("Load"), QStringLiteral("load"), this);
  saving->addWidget(save);
  saving->addWidget(load);
  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("Peer:"), peer);
  fields->addRow(QStringLiteral("Text:"), sending);
  fields->addRow(QStringLiteral("File:"), saving);
  auto* about = Button(QStringLiteral("About..."), QStringLiteral("about"), this);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  bottom->addWidget(about);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(form_, 1);
  layout->addLayout(fields);
  layout->addLayout(bottom);

  connect(open, &QPushButton::clicked, this, &CTillplugHostWnd::OnOpen);
  connect(close, &QPushButton::clicked, this, &CTillplugHostWnd::OnClose);
  connect(send, &QPushButton::clicked, this, &CTillplugHostWnd::OnSend);
  connect(text_, &QLineEdit::returnPressed, this, &CTillplugHostWnd::OnSend);
  connect(save, &QPushButton::clicked, this, &CTillplugHostWnd::OnSave);
  connect(load, &QPushButton::clicked, this, &CTillplugHostWnd::OnLoad);
  connect(about, &QPushButton::clicked, this, &CTillplugHostWnd::OnAbout);

  const HRESULT hr = site_.Create(progId);
  Report(QStringLiteral("Create %1").arg(QString::fromLatin1(progId)), hr);
  if (hr == REGDB_E_CLASSNOTREG) {
    status_->setPlainText(StatusText() + QStringLiteral("\n") + QString::fromStdString(notRegistered));
  }
  for (QWidget* needs_control : {static_cast<QWidget*>(open), static_cast<QWidget*>(close),
                                 static_cast<QWidget*>(send), static_cast<QWidget*>(save),
                                 static_cast<QWidget*>(load), static_cast<QWidget*>(about)}) {
    needs_control->setEnabled(site_.HasControl());
  }
}

QString CTillplugHostWnd::StatusText() const { return status_->toPlainText(); }

void CTillplugHostWnd::OnOpen() {
  Report(QStringLiteral("Open"),
         site_.Open(platform::Utf8ToAnsi(host_->text().toStdString()), port_->value()));
}

void CTillplugHostWnd::OnSend() {
  LONG result = 0;
  const HRESULT hr = site_.Send(platform::Utf8ToAnsi(text_->text().toStdString()), &result);
  if (FAILED(hr)) {
    Report(QStringLiteral("Send"), hr);
    return;
  }
  // Send never tells whether the text went out: the control does not know
  // yet, and drops it while not connected.
  status_->setPlainText(QStringLiteral("Send returned %1; texts are dropped while not connected")
                            .arg(result));
}

void CTillplugHostWnd::OnClose() { Report(QStringLiteral("Close"), site_.Close()); }

void CTillplugHostWnd::OnAbout() { Report(QStringLiteral("About"), site_.AboutBox()); }

void CTillplugHostWnd::OnSave() {
  std::string bytes;
  const HRESULT hr = site_.Save(&bytes);
  if (FAILED(hr)) {
    Report(QStringLiteral("Save"), hr);
    return;
  }
  // Nothing is waited on, the old file stays until the new one is whole,
  // and a write the disk cuts short is said.
  const QString path = file_->text();
  std::string reason;
  if (!platform::SaveFile(QFile::encodeName(path).toStdString(), bytes, &reason)) {
    ReportFile(QStringLiteral("Save"), path, QString::fromLocal8Bit(reason));
    return;
  }
  Report(QStringLiteral("Save"), S_OK);
}

void CTillplugHostWnd::OnLoad() {
  // Never waits: a FIFO, a device or a folder is refused before any read,
  // and a file larger than any saved control once the read passes that size.
  const QString path = file_->text();
  platform::RegularFile file = platform::RegularFile::Open(QFile::encodeName(path).toStdString());
  std::string bytes;
  if (!file.ok() || !file.ReadAll(&bytes, ControlSite::kMaxSavedBytes)) {
    ReportFile(QStringLiteral("Load"), path, QString::fromLocal8Bit(file.error()));
    return;
  }
  Report(QStringLiteral("Load"), site_.Load(bytes));
}

void CTillplugHostWnd::ReportFile(const QString& what, const QString& path,
                                  const QString& reason) {
  status_->setPlainText(what + QStringLiteral(" failed: ") + path + QStringLiteral(": ") + reason);
  form_->update();
}

void CTillplugHostWnd::Report(const QString& what, HRESULT hr) {
  const QString result = SUCCEEDED(hr)
                             ? QStringLiteral("ok")
                             : QStringLiteral("failed: ") + QString::fromStdString(HResultText(hr));
  status_->setPlainText(what + QStringLiteral(" ") + result);
  form_->update();
}
