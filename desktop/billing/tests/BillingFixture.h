#pragma once
// A company database for the billing tests: the settings row (PDF folder in the test's temporary
// folder; the layouts are the shipped ones in the test program's own "Reports"), employee E1,
// customers C1 (document address), C2 (no address at all) and C3 (plain e-mail address only),
// activities A1 and A2, expense X1, admin code AD1, tax code 1 at 15 %, and project 1 with stage 10.
// Entries are added per test.
#include "../../timecapture/tests/CompanyDataFixture.h"

#include "desktop/core/CoreSettings.h"
#include "testing/TestPaths.h"
#include "testing/ui/WindowTesting.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

// Texts print as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class BillingFixture : public CompanyData {
protected:
    void SetUp() override
    {
        CompanyData::SetUp();
        insert("SYSTEMOPT", {{"ID", 1}, {"WARNJOBNR", 0}, {"PDFFOLDER", pdfFolder()}});
        insert("ZYNUSERS", {{"EMPID", "E1"}, {"FULLNAME", "Eve Employee"}, {"ENABLED", 1}});
        insert("ACCCUSTOMER", {{"ACCOUNTNR", "C1"}, {"NAME", "First Customer"}, {"ADDRESS1", "1 Main Road"},
                               {"DOCSEMAIL", "docs@first.example"}, {"EMAIL", "info@first.example"}});
        insert("ACCCUSTOMER", {{"ACCOUNTNR", "C2"}, {"NAME", "Second Customer"}});
        insert("ACCCUSTOMER", {{"ACCOUNTNR", "C3"}, {"NAME", "Third Customer"}, {"EMAIL", "info@third.example"}});
        for (const char* code : {"A1", "A2"})
            insert("ACTIVITY", {{"ACTIVITYCODE", code}, {"ACTDESCRIPTION", QString("Activity %1").arg(code)}, {"TAXCODE", 1}});
        insert("EXPENSECODE", {{"EXPCODE", "X1"}, {"EXPDESCRIPTION", "Travel"}, {"TAXCODE", 1}});
        insert("ADMINCODE", {{"ADMINCODE", "AD1"}, {"DESCRIPTION", "Filing"}});
        insert("ACCTAXCODES", {{"TAXCODE", 1}, {"TAXDESCR", "VAT"}, {"TAXRATE", 15.0}, {"TAXSTART", QDate(2000, 1, 1)},
                               {"TAXEND", QDate(2099, 12, 31)}});
        insert("PROJECTS", {{"ID", 1}, {"ACCOUNTNR", "C1"}, {"PROJECTCODE", "P1"}, {"PROJECTTITLE", "Audit"}});
        insert("PROJECTSTAGE", {{"ID", 10}, {"PROJECTID", 1}, {"STAGECODE", "S1"}, {"STAGETITLE", "Fieldwork"}});
    }

    void insert(const QString& table, const QVariantMap& row)
    {
        QStringList names, values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << it.key();
            values << QLatin1Char(':') + it.key();
        }
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(data->zynDB, tr,
                                    QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), values.join(',')));
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        tr.Commit();
    }

    // An unbilled, billable activity entry of E1 (2 hours of A1 at 100) with the given changes; gives its id.
    qint64 addEntry(const QString& account, const QVariantMap& changes = {})
    {
        const qint64 id = data->zynDB.GenId("GEN_BILLING");
        QVariantMap row{{"ID", id}, {"EMPID", "E1"}, {"ACCOUNTNR", account}, {"RATEID", "A1"}, {"RATETYPE", 1},
                        {"WORKDATE", QDate(2026, 3, 2)}, {"BILLNO", "TB000001"}, {"BILLABLE", 1}, {"BILLED", 0},
                        {"BILLSEP", 0}, {"READYTOBILL", 1}, {"BILLTYPE", 1}, {"QTY", 2.0}, {"RATE", 100.0},
                        {"TAXCODE", 1}, {"BRFDESCR", QString("Work for %1").arg(account)}};
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            row.insert(it.key(), it.value());
        insert("BILLING", row);
        return id;
    }

    // The billing database refuses to mark the documents `bills` posted (as a mark lost to a
    // failure after the ledger took the document), until allowMarks().
    void refuseMarks(const QStringList& bills)
    {
        run("CREATE EXCEPTION TEST_REFUSED 'the billing database refused the mark'");
        run(QString("CREATE TRIGGER TEST_REFUSE FOR BILLINGDOCS BEFORE UPDATE AS BEGIN "
                    "IF (NEW.BILLNO IN ('%1') AND NEW.POSTED = 1) THEN EXCEPTION TEST_REFUSED; END")
                .arg(bills.join("', '")));
    }
    void allowMarks()
    {
        run("DROP TRIGGER TEST_REFUSE");
        run("DROP EXCEPTION TEST_REFUSED");
    }

    // One row's columns as text, for comparing whole states.
    QString row(const QString& sql) { return column(sql).join('|'); }

    // Every table a billing run may change, as text: equal before and after a run that rolled back.
    QString billingState()
    {
        QStringList parts;
        for (const char* sql : {"SELECT COALESCE(BILLINGNO, '') || '|' || COALESCE(CREDITNO, '') FROM SYSTEMOPT",
                                "SELECT ID || ':' || BILLED FROM BILLING ORDER BY ID",
                                "SELECT COUNT(*) FROM BILLINGDOCS", "SELECT COUNT(*) FROM EMAILSEND",
                                "SELECT COALESCE(ACTUALHRS, -1) || '/' || COALESCE(ACTUALVALUE, -1) || '/' || "
                                "COALESCE(NOCHARGEHRS, -1) || '/' || COALESCE(NOBILLHRS, -1) FROM PROJECTS",
                                "SELECT COALESCE(ACTUALHRS, -1) || '/' || COALESCE(ACTUALVALUE, -1) FROM PROJECTSTAGE"})
            parts << column(sql).join(',');
        return parts.join(" ; ");
    }

    QString pdfFolder() const { return QDir(m_pdf.path()).absolutePath() + "/"; }

    // The shipped layouts as the company's shared report folder, accepted on this workstation (in a
    // settings file of the test's own), with the documents' (bills and credit notes) naming a
    // printer to print on (one this workstation does not have).
    void useLayoutsNamingPrinter(const QString& printer)
    {
        qputenv("XDG_DATA_HOME", m_settings.path().toUtf8());
        const QDir shipped(testing_support::SourceDir() + "/templates/");
        for (const QString& name : shipped.entryList({"*.fr3"}, QDir::Files)) {
            QFile from(shipped.filePath(name));
            ASSERT_TRUE(from.open(QIODevice::ReadOnly)) << name.toStdString();
            QByteArray layout = from.readAll();
            if (QStringList{"billdocument.fr3", "billFreetxt.fr3", "Creditdoc.fr3", "creditfreetxt.fr3"}.contains(name))
                layout.replace("<zreport ", "<zreport printer=\"" + printer.toUtf8() + "\" ");
            QFile to(m_layouts.filePath(name));
            ASSERT_TRUE(to.open(QIODevice::WriteOnly));
            to.write(layout);
        }
        run("UPDATE SYSTEMOPT SET SHAREDREPORT = '" + m_layouts.path() + "/'");
        desktop::AcceptSharedReportFolder(m_layouts.path());
    }

private:
    QTemporaryDir m_pdf;
    QTemporaryDir m_layouts;
    QTemporaryDir m_settings;
};
