/*
 * Checks the two connection strings built from the same settings, one for OLE DB and one for the
 * FreeTDS driver. Whole strings are compared, so the order of the attributes and the fixed
 * time-outs are held as well as the quoting.
 */
#include "ledger_palladium/core/ConnectionStrings.h"

#include <gtest/gtest.h>

using namespace palladium;

TEST(PalladiumConnectionStrings, OleDbServerPortAndQuoting)
{
    // Here the port is joined to the server by a comma, and only 1433 is left out; 0 is written. A
    // leading blank or a ";" brings double quotes around the value, with a quote inside doubled,
    // while the inner blank of "PAL DB" needs none.
    const struct {
        const char* name;
        ConnectionSettings settings;
        const char* expected;
    } cases[] = {
        {"port 1433 is dropped", {"  sql01  ", 1433, "sa", "pw", "PALDB01"},
         "Provider=SQLOLEDB;Persist Security Info=False;Application Name=ZYN Palladium;User ID=sa;Server=sql01;"
         "Password=pw;Connect timeout=30;Connection timeout=90;Initial Catalog=PALDB01"},
        {"port 0 is written", {"sql01\\PAL", 0, "sa", "pw", "PALDB01"},
         "Provider=SQLOLEDB;Persist Security Info=False;Application Name=ZYN Palladium;User ID=sa;Server=sql01\\PAL,0;"
         "Password=pw;Connect timeout=30;Connection timeout=90;Initial Catalog=PALDB01"},
        {"blanks, ';' and quotes are quoted", {"sql01", 1500, " sa", "p;w\"x'", "PAL DB"},
         "Provider=SQLOLEDB;Persist Security Info=False;Application Name=ZYN Palladium;User ID=\" sa\";Server=sql01,1500;"
         "Password=\"p;w\"\"x'\";Connect timeout=30;Connection timeout=90;Initial Catalog=PAL DB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OleDbConnectionString(c.settings).toStdString(), c.expected) << c.name;
}

TEST(PalladiumConnectionStrings, FreeTdsKeepsEveryValueInsideItsAttribute)
{
    // The port is an attribute of its own here, 1433 is written and 0 leaves it out. Braces
    // enclose a value with a ";" or outer blanks, and a "}" inside is doubled, so it cannot end
    // the value early.
    const struct {
        const char* name;
        ConnectionSettings settings;
        const char* expected;
    } cases[] = {
        {"server trimmed, port apart", {"  sql01 ", 1433, "sa", "pw", "PALDB01"},
         "DRIVER={FreeTDS};Server=sql01;Port=1433;Database=PALDB01;UID=sa;PWD=pw;APP=ZYN Palladium;"
         "Encryption=require;ClientCharset=UTF-8;LoginTimeout=30"},
        {"no port when never put", {"sql01", 0, "sa", "pw", "PALDB01"},
         "DRIVER={FreeTDS};Server=sql01;Database=PALDB01;UID=sa;PWD=pw;APP=ZYN Palladium;"
         "Encryption=require;ClientCharset=UTF-8;LoginTimeout=30"},
        {"a password that could add an attribute", {"sql01", 0, "sa", " p;w} ", "PAL DB"},
         "DRIVER={FreeTDS};Server=sql01;Database=PAL DB;UID=sa;PWD={ p;w}} };APP=ZYN Palladium;"
         "Encryption=require;ClientCharset=UTF-8;LoginTimeout=30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeTdsConnectionString(c.settings, "FreeTDS").toStdString(), c.expected) << c.name;
}
