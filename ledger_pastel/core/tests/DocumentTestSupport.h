#pragma once
// Company folders with the records the document tests need, and the written records read back
// as bytes.
#include "ledger_pastel/core/DocumentHeaderRecord.h"
#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"

#include <QtEndian>

#include <functional>
#include <vector>

namespace pastel::testing {

class DocumentTest : public PastelTest {
protected:
    QString Build(int version, const std::function<void(CompanyBuilder&)>& extra = {},
                  const QString& name = QStringLiteral("company"))
    {
        const QString folder = home.filePath(QString("%1-v%2").arg(name).arg(version)) + "/";
        CompanyBuilder company(folder, version);
        company.AddStandardRecords();
        company.AddDocumentRecords();
        if (extra)
            extra(company);
        company.Write();
        return folder;
    }

    // Opens one file group of the company as the server does, runs the body, closes it again.
    template <typename Body>
    static void WithFiles(const QString& folder, bool (*open)(const QString&, int16_t), void (*close)(), Body body)
    {
        const DetectedVersion found = GetPastelDataVersion(folder);
        Pastel().PastelDataVersion = found.version;
        ASSERT_TRUE(open(folder, int16_t(found.version)));
        body();
        close();
    }

    static QByteArray Bytes(PastelFile file)
    {
        PastelTable* t = TableOf(file);
        return QByteArray(t->buffer(), RecordLength(file, t->dataVersion()));
    }

    // The header record as stored; empty when there is none.
    static QByteArray HeaderBytes(const QString& folder, const QString& number, int32_t type)
    {
        QByteArray bytes;
        WithFiles(folder, OpenAccHist, CloseAccHist, [&] {
            PastelTable& t = *TableOf(PastelFile::AccHistH);
            PutDocumentKey(t, 4, number, type);
            if (t.GetEqual() == 0)
                bytes = Bytes(PastelFile::AccHistH);
        });
        return bytes;
    }

    // The document's line records in key order.
    static std::vector<QByteArray> LineBytes(const QString& folder, const QString& number, int32_t type)
    {
        std::vector<QByteArray> lines;
        WithFiles(folder, OpenAccHist, CloseAccHist, [&] {
            PastelTable& t = *TableOf(PastelFile::AccHistL);
            PutDocumentKey(t, 6, number, type);
            for (int16_t s = t.GetEqual(); s == 0; s = t.GetNext()) {
                const QByteArray bytes = Bytes(PastelFile::AccHistL);
                if (bytes.mid(3, 8).trimmed() != number.toLatin1() || I16(bytes, 1) != type)
                    break;
                lines.push_back(bytes);
            }
        });
        return lines;
    }

    // The user record with that ID as stored.
    static QByteArray UserBytes(const QString& folder, uint8_t id)
    {
        QByteArray bytes;
        WithFiles(folder, OpenAccUser, CloseAccUser, [&] {
            PastelTable& t = *TableOf(PastelFile::AccUser);
            t.SetKey(1);
            t.ClearKeyBuffer();
            t.PutKeyInfo(QByteArray(1, char(id)), 0, 0);
            if (t.GetEqual() == 0)
                bytes = Bytes(PastelFile::AccUser);
        });
        return bytes;
    }

    static int16_t I16(const QByteArray& b, int at) { return qFromLittleEndian<int16_t>(b.constData() + at); }
    static int32_t I32(const QByteArray& b, int at) { return qFromLittleEndian<int32_t>(b.constData() + at); }
    static double F64(const QByteArray& b, int at) { return qFromLittleEndian<double>(b.constData() + at); }
    static QByteArray Text(const QByteArray& b, int at, int width) { return b.mid(at, width); }
    static QString NextNumber(const QByteArray& user, int element)
    {
        return TrimPastel(QString::fromLatin1(user.mid(88 + 8 * (element - 1), 8)));
    }
};

// One version of each header layout and of each line layout.
inline const std::vector<int> kDocumentVersions{1, 2, 3, 4, 5, 6, 8, 18, 20};

} // namespace pastel::testing
