// EventNameTable names the events of the Cash register's event log: the
// four-digit event code text of a record's field 1 and the event's Russian
// name, in Windows-1251, as the Cash feed prints it. 31 rows in ascending
// code order; CFilter's constructor loads them into its event-name map.
#ifndef POSBRIDGE_ENGINE_EVENTNAMETABLE_H_
#define POSBRIDGE_ENGINE_EVENTNAMETABLE_H_

struct EventNameTable {
  struct Row {
    const char* code;  // "1000" .. "9001"
    const char* name;  // Windows-1251 text
  };
  static constexpr int kRowCount = 31;
  static const Row kRows[kRowCount];
};

#endif  // POSBRIDGE_ENGINE_EVENTNAMETABLE_H_
