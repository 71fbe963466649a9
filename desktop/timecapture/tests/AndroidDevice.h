#pragma once
// A device file as the Android application leaves it: its Timesheet table (with or without the
// SentTs column) and its RATECODES pick lists, written by the test into a folder of its own.
#include "platform/sqlite/SqliteFile.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

class AndroidDevice {
public:
    explicit AndroidDevice(bool withSent = true) : m_path(m_dir.filePath("tbdata_phone.db"))
    {
        platform::sqlite::SqliteFile file(m_path, platform::sqlite::SqliteFile::Create);
        file.Exec(QString("CREATE TABLE Timesheet (ID INTEGER PRIMARY KEY, Accountnr TEXT, WorkDate TEXT, EmpID TEXT, JobNr TEXT, "
                          "ratetype TEXT, rateCode TEXT, BillType TEXT, TimeStart TEXT, TimeEnd TEXT, Hours TEXT, "
                          "HoursNoCharge TEXT, worknotes TEXT%1)")
                      .arg(withSent ? ", SentTs TEXT" : ""));
        file.Exec("CREATE TABLE RATECODES (ID INTEGER, RateID INTEGER, RateCode TEXT, RateTitle TEXT)");
    }

    // A row of an activity of E1 for C1 on Monday 2026-03-02, with the given values in its place.
    void add(const QVariantMap& values = {})
    {
        QVariantMap row{{"Accountnr", "C1"}, {"WorkDate", "2026-03-02"}, {"EmpID", "E1"}, {"JobNr", "J1"},
                        {"ratetype", "1"},   {"rateCode", "A3"},          {"BillType", "1"}, {"TimeStart", "09:00"},
                        {"TimeEnd", "10:00"}, {"Hours", "1.00"},           {"HoursNoCharge", "0"}, {"worknotes", "on site"}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.insert(it.key(), it.value());
        QStringList names, marks;
        QVariantList bound;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << it.key();
            marks << "?";
            bound << it.value();
        }
        platform::sqlite::SqliteFile file(m_path, platform::sqlite::SqliteFile::OpenExisting);
        platform::sqlite::SqliteStatement q(file, QString("INSERT INTO Timesheet (%1) VALUES (%2)").arg(names.join(','), marks.join(',')));
        q.Bind(bound);
        q.Run();
    }

    // Every row of a select, its columns joined by "|".
    QStringList rows(const QString& sql) const
    {
        platform::sqlite::SqliteFile file(m_path, platform::sqlite::SqliteFile::ReadOnly);
        platform::sqlite::SqliteStatement q(file, sql);
        QStringList out;
        while (q.Next()) {
            QStringList cols;
            for (int i = 0; i < q.ColumnCount(); ++i)
                cols << q.Text(i);
            out << cols.join('|');
        }
        return out;
    }

    const QString& path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
