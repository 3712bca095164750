// For tests: lists the tables of the database that a connection string
// names, through DatabaseSchema as the designer's "Load database" does, in
// a process of its own (the driver manager reads its configuration files
// at the first connection of a process only). Prints each name on a line
// and exits with 0, or prints the error on standard error and exits with 1.
#include <QCoreApplication>
#include <cstdio>
#include <optional>

#include "designer/DatabaseSchema.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: designer_list_tables CONNECTION\n", stderr);
    return 2;
  }
  DatabaseSchema schema;
  std::optional<QStringList> tables;
  if (schema.Open(QString::fromUtf8(argv[1]))) tables = schema.Tables();
  if (!tables) {
    std::fprintf(stderr, "%s\n", schema.error().toUtf8().constData());
    return 1;
  }
  for (const QString& table : *tables) std::printf("%s\n", table.toUtf8().constData());
  return 0;
}
