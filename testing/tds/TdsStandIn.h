#pragma once
// A stand-in for the ledger's SQL Server on loopback, so that the real FreeTDS ODBC driver can be
// driven without one: it speaks the server's side of the TDS protocol far enough for the driver to
// connect (pre-login, TLS inside TDS as the driver requires encryption, log-in), records every
// request the driver sends (SQL batches, remote procedure calls with their texts, attention
// signals, transaction requests) and answers each as the test's script says: done, one row of
// values, or no answer at all (a server that has stopped answering: the driver's cancel is then
// acknowledged; a driver that sends none gets the answer 15 seconds late). It knows no SQL: what it shows is what FreeTDS made of a statement, never what
// SQL Server would make of it.
//
//   testing_support::TdsStandIn server([](const TdsRequest& r) {
//       return r.text.contains("sp_getapplock") ? TdsReply::Rows({"r"}, {{0}}) : TdsReply::Done();
//   });
//   connect with "DRIVER={FreeTDS};Server=127.0.0.1;Port=" + QString::number(server.Port()) + ...
//   server.Requests()  // what arrived, in order
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace testing_support {

struct TdsRequest {
    enum class Kind { Batch, Rpc, Attention, Transaction };
    Kind kind = Kind::Batch;
    QString procedure;       // Rpc: the procedure's name, or "#<id>" for a procedure given by number
    QStringList texts;       // Batch: the SQL; Rpc: the text parameters in order (statement, definitions, ...)
    QString text;            // Batch: the SQL; Rpc: the statement (the text holding the SQL); else empty
    QString parameterTypes;  // Rpc: the parameter definitions FreeTDS sent ("@P1 BIGINT,..."), when any
};

struct TdsReply {
    enum class Kind { Done, Rows, NoAnswer };
    Kind kind = Kind::Done;
    QStringList columns;      // Rows: the column names
    QList<QVariantList> rows; // Rows: values that are int (a 4-byte integer) or QString (a text)
    static TdsReply Done() { return {}; }
    static TdsReply Rows(const QStringList& columns, const QList<QVariantList>& rows) { return {Kind::Rows, columns, rows}; }
    static TdsReply NoAnswer() { return {Kind::NoAnswer, {}, {}}; }
};

// Registers the FreeTDS ODBC driver in the test process's ODBC sandbox (OdbcSandbox) under the
// description "FreeTDS", the driver the ledger server speaks to SQL Server with; gives the
// description.
QString RegisterFreeTdsDriver();

class TdsStandIn {
public:
    using Script = std::function<TdsReply(const TdsRequest&)>;
    // Listens on 127.0.0.1 at a port the system chooses. Raises std::runtime_error.
    explicit TdsStandIn(Script script = {});
    ~TdsStandIn();
    TdsStandIn(const TdsStandIn&) = delete;
    TdsStandIn& operator=(const TdsStandIn&) = delete;

    int Port() const;
    // The requests received so far (log-in and TLS excluded), in order of arrival.
    QList<TdsRequest> Requests() const;
    // Failures of the stand-in itself (a packet it could not read), for the test to show.
    QStringList Problems() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace testing_support
