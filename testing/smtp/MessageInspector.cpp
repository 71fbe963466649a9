/*
 * Turns raw message bytes into a structure that tests can query, and fetches pages over HTTP.
 * parseMessage feeds the bytes to a Python script, reads one JSON object from its standard output
 * and copies it into a ParsedMessage, whose own methods then search the part list. visitPage is
 * independent of that and runs one blocking libcurl transfer. A failing script raises
 * std::runtime_error, while a failed fetch shows only as status 0.
 */
#include "testing/smtp/MessageInspector.h"
#include "testing/smtp/ScriptServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <curl/curl.h>
#include <memory>
#include <stdexcept>

namespace testsupport {

QStringList ParsedMessage::types() const
{
    QStringList result;
    for (const ParsedPart& p : parts)
        result << p.type;
    return result;
}

// The first match in list order wins. The pointer leads into parts, so it holds only while this
// message lives and its list is unchanged; null means no part has that type.
const ParsedPart* ParsedMessage::find(const QString& type) const
{
    for (const ParsedPart& p : parts)
        if (p.type == type)
            return &p;
    return nullptr;
}

ParsedMessage parseMessage(const QByteArray& content)
{
    QProcess process;
    process.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
                  {scriptFolder() + QStringLiteral("/mimeinfo.py")});
    if (!process.waitForStarted(10000))
        throw std::runtime_error("cannot start mimeinfo.py");
    process.write(content);
    // Closing the channel gives the script its end of input, without which a read to the end would
    // go on waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        throw std::runtime_error("mimeinfo.py failed: " + process.readAllStandardError().toStdString());
    const QJsonObject json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    ParsedMessage result;
    const QJsonObject headers = json.value(QStringLiteral("headers")).toObject();
    // The script puts the number "count" in the same object as the header texts, so it is kept out
    // of the map and read on its own below.
    for (auto it = headers.begin(); it != headers.end(); ++it)
        if (it.key() != u"count")
            result.headers.insert(it.key(), it.value().toString());
    result.headerCount = headers.value(QStringLiteral("count")).toInt();
    for (const auto& value : json.value(QStringLiteral("parts")).toArray()) {
        const QJsonObject p = value.toObject();
        result.parts << ParsedPart{p.value(QStringLiteral("type")).toString(), p.value(QStringLiteral("charset")).toString(),
                                   p.value(QStringLiteral("filename")).toString(), p.value(QStringLiteral("cid")).toString(),
                                   p.value(QStringLiteral("disposition")).toString(),
                                   QByteArray::fromBase64(p.value(QStringLiteral("data")).toString().toLatin1())};
    }
    for (const auto& d : json.value(QStringLiteral("defects")).toArray())
        result.defects << d.toString();
    return result;
}

// libcurl takes a return value other than the full byte count as a write error and aborts the
// transfer.
static size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

PageVisit visitPage(const QString& url)
{
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    PageVisit visit;
    const QByteArray target = url.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, target.constData());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 20000L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &visit.body);
    // An HTTP error such as 404 still counts as CURLE_OK here and gives status 404 with its body.
    // A transfer that breaks off leaves status 0, though body may already hold some bytes.
    if (curl_easy_perform(curl.get()) == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        visit.status = int(status);
    }
    return visit;
}

} // namespace testsupport
