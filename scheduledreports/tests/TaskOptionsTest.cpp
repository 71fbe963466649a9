/*
 * Checks the text and the order of the lines TaskOptionLines makes, using one set of options whose
 * destination is changed between the checks.
 */
#include "scheduledreports/TaskOptions.h"

#include <gtest/gtest.h>

using namespace scheduledreports;

TEST(TaskOptions, SettingsLinesByDestination)
{
    TTaskOptions o;
    o.Destination = 3;
    o.DestinationName = QStringLiteral("Mail to accounts");
    o.ReportPath = QStringLiteral("/shared/reports/");
    o.EmailFrom = QStringLiteral("billing@example.com");
    o.EmailTo = QStringLiteral("a@example.com;b@example.com");
    o.EmailSubject = QStringLiteral("Fees");
    // Trimming removes the outer blanks of the first line, and the empty second line leaves a
    // marker of its own.
    o.EmailBody = {QStringLiteral("  Dear client  "), QString(), QStringLiteral("Regards")};
    o.EmailRealName = QStringLiteral("Billing");
    EXPECT_EQ(TaskOptionLines(o).join(QLatin1Char('\n')).toStdString(),
              "Destination=3\nDestinationName=Mail to accounts\nReportPath=/shared/reports/\n"
              "EmailFrom=billing@example.com\nEmailTo=a@example.com;b@example.com\nEmailcc=\nEmailbcc=\n"
              "EmailSubject=Fees\nEmailRealName=Billing\nEmailBody=Dear client<cr><cr>Regards<cr>\n"
              "SMTPPDF=Mail to accounts");
    // The destination name is unchanged, so just the key of the last line may differ.
    o.Destination = 1;
    EXPECT_EQ(TaskOptionLines(o).last().toStdString(), "Printer=Mail to accounts");
    o.Destination = 2;
    EXPECT_EQ(TaskOptionLines(o).last().toStdString(), "PDF=Mail to accounts");
    // Destination 4 has no key in the writer's table, so the body line stays last.
    o.Destination = 4;
    EXPECT_TRUE(TaskOptionLines(o).last().startsWith(QLatin1String("EmailBody=")));
}
