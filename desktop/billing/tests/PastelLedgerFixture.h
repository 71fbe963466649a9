#pragma once
// A billing company linked to a real Pastel company: the Pastel server loaded from a copy of its
// library and registered in the test's own home, a company folder (data version 8 unless asked) made by the
// fixture builder (customer HOME01 among others), the billing customer HOME01 beside it, and the
// documents Pastel holds read back from its files.
#include "BillingFixture.h"
#include "OutputRecorder.h"

#include "desktop/billing/BillRun.h"

#include "ledger_pastel/core/PastelComp.h"
#include "ledger_pastel/core/PastelLayouts.h"
#include "ledger_pastel/core/testing/CompanyBuilder.h"
#include "platform/com/Interfaces.h"

#include <QFile>

#include <dlfcn.h>

#include <functional>
#include <vector>

namespace pastel_documents = pastel::testing::documents;

// A document header or line as Pastel stored it.
struct PastelHeader {
    QString docNo;
    int docType = 0;
    QString account;
    QString reference;
};
struct PastelLine {
    QString docNo;
    int docType = 0;
    QString code;
    QString description;
    double quantity = 0;
    double unitPrice = 0;
    int taxCode = 0;
    int lineNumber = 0;
    double total = 0;
    double tax = 0;
};

class PastelLedgerFixture : public BillingFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        QDir().mkpath(home.filePath("data"));
        QDir().mkpath(home.filePath("config"));
        BillingFixture::SetUp();
        insert("ACCCUSTOMER", {{"ACCOUNTNR", Customer}, {"NAME", "Home Customer"}});
        registerServer();
    }
    void TearDown() override
    {
        BillingFixture::TearDown();
        for (void* library : libraries)
            dlclose(library);
    }

    // Makes the Pastel company (with what `extra` adds) and links the settings row to it.
    void linkPastel(const std::function<void(pastel::testing::CompanyBuilder&)>& extra = {}, int dataVersion = 8)
    {
        companyFolder = home.filePath("pastel") + "/";
        pastel::testing::CompanyBuilder builder(companyFolder, dataVersion);
        builder.AddStandardRecords();
        builder.AddDocumentRecords();
        if (extra)
            extra(builder);
        builder.Write();
        run(QString("UPDATE SYSTEMOPT SET ACCOUNTSLINK = 1, ACCOUNTSDB = '%1'").arg(home.filePath("pastel")));
    }

    // One bill run over the unbilled entries; gives the number of the document it made.
    QString billRun()
    {
        desktop::BillRun bills(*data);
        bills.billDate = QDate(2021, 6, 10);
        bills.destination = desktop::bdPdfIndividual;
        bills.Load();
        messages.answer(maker::mrYes).answer(maker::mrYes); // go ahead; keep the documents
        EXPECT_TRUE(bills.Create({report, pdf, ui, [] { return QDateTime(QDate(2021, 6, 10), QTime(9, 0)); }}));
        EXPECT_EQ(messages.pendingAnswers(), 0);
        return bills.lastNumber();
    }

    std::vector<PastelHeader> pastelHeaders() const
    {
        std::vector<PastelHeader> headers;
        walk(pastel::PastelFile::AccHistH, [&](const pastel::PastelRecord& r) {
            headers.push_back({r.text("DocNo").trimmed(), r.int16("DocType"), r.text("Account").trimmed(),
                               r.text("Reference").trimmed()});
        });
        return headers;
    }

    std::vector<PastelLine> pastelLines(const QString& docNo) const
    {
        std::vector<PastelLine> lines;
        walk(pastel::PastelFile::AccHistL, [&](const pastel::PastelRecord& r) {
            if (r.text("DocNo").trimmed() == docNo)
                lines.push_back({docNo, r.int16("DocType"), r.text("Code").trimmed(), r.text("Description").trimmed(),
                                 r.float64("Quantity"), r.float64("UnitPrice"), r.int16("TaxCode"), r.int32("LinkNumber"),
                                 r.float64("Total"), r.float64("Tax")});
        });
        return lines;
    }

    // How many headers Pastel holds with that number.
    int headersNumbered(const QString& docNo) const
    {
        int n = 0;
        for (const PastelHeader& h : pastelHeaders())
            n += h.docNo == docNo ? 1 : 0;
        return n;
    }

    const QString Customer = pastel_documents::HomeCustomer;
    QTemporaryDir home;
    QString companyFolder;
    std::vector<void*> libraries;
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    platform::report::Report report;
    platform::report::PdfExport pdf;
    OutputRecorder ui;

private:
    // Loads a fresh copy of the server library (its process-wide state its own) and registers it.
    void registerServer()
    {
        const QString copy = home.filePath("libzyntbaccounts.so");
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(ZYN_PASTEL_SERVER), copy));
        void* library = dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        libraries.push_back(library);
        auto registerServer = reinterpret_cast<platform::com::DllRegisterServerFn>(dlsym(library, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), platform::com::S_OK);
    }

    // Every record of the company file, in its first key's order.
    void walk(pastel::PastelFile file, const std::function<void(const pastel::PastelRecord&)>& each) const
    {
        const pastel::DetectedVersion found = pastel::GetPastelDataVersion(companyFolder);
        pastel::Pastel().PastelDataVersion = found.version;
        ASSERT_TRUE(pastel::OpenPastelFile(companyFolder, file, found.version));
        pastel::PastelTable& t = *pastel::TableOf(file);
        for (int16_t s = t.GetFirst(); s == 0; s = t.GetNext())
            each(t.record());
        pastel::ClosePastelFile(file);
    }
};
