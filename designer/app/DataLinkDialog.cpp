/*
 * Edits a connection string as fields. The constructor parses the starting string to seed the
 * provider, source and user. Connection rebuilds a string from the fields merged with the starting
 * string's other keys, while Password and TakePassword hand the password out separately. Test
 * connection opens a DatabaseSchema with both; Browse picks a SQLite file. The combo holds SQLite
 * at index 0, ODBC at 1, and an unknown provider from the starting string at 2.
 */
#include "designer/app/DataLinkDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "designer/ConnectionString.h"
#include "designer/DatabaseSchema.h"
#include "platform/dialogs/FileDialog.h"

namespace {

constexpr const char* kSqlite = "SQLite";
constexpr const char* kOdbc = "MSDASQL.1";
constexpr const char* kTitle = "Data Link Properties";

std::string Std(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// An empty provider counts as ODBC, as does any provider whose part before the first dot is
// MSDASQL in any case, such as "msdasql.1".
bool IsOdbc(const QString& provider) {
  return provider.isEmpty() || provider.section(u'.', 0, 0).compare(QLatin1String("MSDASQL"), Qt::CaseInsensitive) == 0;
}

}  // namespace

DataLinkDialog::DataLinkDialog(const QString& connection, QWidget* parent)
    : QDialog(parent), base_(connection) {
  setObjectName(QStringLiteral("DataLinkDialog"));
  setWindowTitle(QString::fromLatin1(kTitle));

  provider_ = new QComboBox(this);
  provider_->setObjectName(QStringLiteral("Provider"));
  provider_->addItem(QStringLiteral("SQLite database file"), QString::fromLatin1(kSqlite));
  provider_->addItem(QStringLiteral("ODBC data source (unixODBC)"), QString::fromLatin1(kOdbc));
  source_ = new QLineEdit(this);
  source_->setObjectName(QStringLiteral("DataSource"));
  user_ = new QLineEdit(this);
  user_->setObjectName(QStringLiteral("UserName"));
  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("Password"));
  password_->setEchoMode(QLineEdit::Password);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  browse->setObjectName(QStringLiteral("Browse"));
  browse->setAutoDefault(false);
  auto* test = new QPushButton(QStringLiteral("Test connection"), this);
  test->setObjectName(QStringLiteral("TestConnection"));
  test->setAutoDefault(false);

  // Seed the fields from the current string.
  const std::optional<ConnectionString> parsed = ConnectionString::Parse(Std(connection));
  // An empty or unparsable starting string leaves SQLite selected and the fields empty; the
  // password field is never seeded.
  if (parsed && !connection.trimmed().isEmpty()) {
    const QString provider = Q(parsed->Get("Provider"));
    if (IsOdbc(provider)) {
      provider_->setCurrentIndex(1);
    } else if (provider.section(u'.', 0, 0).compare(QLatin1String(kSqlite), Qt::CaseInsensitive) != 0) {
      provider_->addItem(provider, provider);  // a provider this machine may lack
      provider_->setCurrentIndex(2);
    }
    const std::string extended = parsed->Get("Extended Properties");
    // Extended Properties wins over Data Source, so an ODBC string stored there is what the user
    // edits as the source.
    source_->setText(Q(extended.empty() ? parsed->Get("Data Source") : extended));
    user_->setText(Q(parsed->Get("User ID")));
  }

  auto* source_row = new QHBoxLayout;
  source_row->addWidget(source_);
  source_row->addWidget(browse);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Provider:"), provider_);
  auto* source_label = new QLabel(QStringLiteral("&Data source:"), this);
  source_label->setObjectName(QStringLiteral("DataSourceLabel"));
  source_label->setBuddy(source_);
  form->addRow(source_label, source_row);
  form->addRow(QStringLiteral("&User name:"), user_);
  form->addRow(QStringLiteral("Pass&word:"), password_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->addButton(test, QDialogButtonBox::ActionRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(460, sizeHint().height());

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(test, &QPushButton::clicked, this, &DataLinkDialog::TestConnection);
  connect(browse, &QPushButton::clicked, this, &DataLinkDialog::Browse);
}

QString DataLinkDialog::Connection() const {
  // The item data, not the shown label, is the provider written.
  const QString provider = provider_->currentData().toString();
  // Keys the string had beyond the ones set here stay, for the same provider.
  std::optional<ConnectionString> s = ConnectionString::Parse(Std(base_));
  // Extra keys are kept only when the starting string names the same provider, compared
  // case-insensitively; otherwise an empty string is used. The four keys the fields set are then
  // removed so they cannot overwrite the fields.
  if (!s || Q(s->Get("Provider")).compare(provider, Qt::CaseInsensitive) != 0) s = ConnectionString();
  s->Remove("Provider");
  s->Remove("Data Source");
  s->Remove("Extended Properties");
  s->Remove("User ID");
  ConnectionString out;
  out.Set("Provider", Std(provider));
  const QString source = source_->text().trimmed();
  // For ODBC, a source containing "=" is taken as a whole ODBC string and goes to Extended
  // Properties; a plain data source name goes to Data Source.
  if (IsOdbc(provider) && source.contains(u'=')) {
    out.Set("Extended Properties", Std(source));
  } else {
    out.Set("Data Source", Std(source));
  }
  // An empty user name leaves User ID out rather than writing it empty.
  if (!user_->text().isEmpty()) out.Set("User ID", Std(user_->text()));
  for (const auto& [key, value] : s->pairs()) out.Set(key, value);
  // This also drops a password key kept from the starting string.
  out.RemovePasswords();
  return Q(out.ToString());
}

QString DataLinkDialog::Password() const {
  // A typed password wins; for a non-ODBC provider the field is the only source, even when empty.
  if (!password_->text().isEmpty() || !IsOdbc(provider_->currentData().toString())) {
    return password_->text();
  }
  // Otherwise the password is the PWD of the source field parsed in ODBC syntax; a source that
  // does not parse gives an empty password.
  const auto odbc = ConnectionString::Parse(Std(source_->text()), ConnectionString::Syntax::kOdbc);
  return odbc ? Q(odbc->GetUnquoted("PWD")) : QString();
}

QString DataLinkDialog::TakePassword() {
  const QString password = Password();
  // After clearing, a second call returns empty unless the source field is an ODBC string carrying
  // PWD.
  password_->clear();
  return password;
}

void DataLinkDialog::TestConnection() {
  DatabaseSchema schema;
  // Uses Password, not TakePassword, so the typed password is still there for OK. Success also
  // needs the table list to load.
  if (schema.Open(Connection(), Password()) && schema.Tables()) {
    QMessageBox::information(this, QString::fromLatin1(kTitle), QStringLiteral("Test connection succeeded."));
    return;
  }
  QMessageBox::warning(this, QString::fromLatin1(kTitle),
                       QStringLiteral("Test connection failed because of an error in initializing "
                                      "provider. %1")
                           .arg(schema.error()));
}

void DataLinkDialog::Browse() {
  const QString file = FileDialog::GetOpenFileName(this, QStringLiteral("Select SQLite Database"),
                                                   source_->text());
  // Cancelling the file dialog leaves the provider and source unchanged.
  if (file.isEmpty()) return;
  // Choosing a file implies the SQLite provider.
  provider_->setCurrentIndex(0);
  source_->setText(file);
}
