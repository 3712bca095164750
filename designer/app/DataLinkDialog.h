// DataLinkDialog lets the user choose the designer's database: a provider
// (SQLite, a database file; ODBC, a data source name or an ODBC string as
// unixODBC knows them; or the provider the current string names), the data
// source, a user name and a password, with "Test connection". It starts from
// the current connection string. The connection string it returns never
// holds the password; the password is handed out once, for the opening
// that follows, and not kept.
#ifndef POSBRIDGE_DESIGNER_APP_DATALINKDIALOG_H_
#define POSBRIDGE_DESIGNER_APP_DATALINKDIALOG_H_

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class DataLinkDialog : public QDialog {
  Q_OBJECT

 public:
  DataLinkDialog(const QString& connection, QWidget* parent = nullptr);

  // The connection string of the dialog's fields, without any password.
  QString Connection() const;
  // The password typed (or given as PWD in an ODBC string), for one opening.
  QString TakePassword();

 private:
  QString Password() const;
  void TestConnection();
  void Browse();

  QString base_;  // the string the dialog started from
  QComboBox* provider_;
  QLineEdit* source_;
  QLineEdit* user_;
  QLineEdit* password_;
};

#endif  // POSBRIDGE_DESIGNER_APP_DATALINKDIALOG_H_
