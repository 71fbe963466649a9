/*
 * Turns a report's settings into Name=Value lines and back. Writing goes from the settings through
 * LineWriter to a list of lines, which ReportSettingsText makes into bytes; reading fills a
 * SettingsMap from the bytes and picks each part out by key. Datasets have two layouts, one for
 * report windows and one for user templates, and the UserReport line tells the reader which to
 * use. Writer and reader build their keys with the same helper functions, so a change to a key or
 * count on one side has to be made on the other.
 */
#include "scheduledreports/ReportSettings.h"
#include "scheduledreports/ReportSettingsKeys.h"

#include "maker/AnsiText.h"
#include "maker/EZYNError.h"
#include "maker/ZYNCommon.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

namespace scheduledreports {

bool operator==(const ReportParameter& a, const ReportParameter& b) { return a.name == b.name && a.value == b.value; }
bool operator==(const ReportVariable& a, const ReportVariable& b) { return a.name == b.name && a.value == b.value; }
// The order of the parameters counts, since the vectors are compared entry by entry.
bool operator==(const ReportDataset& a, const ReportDataset& b)
{
    return a.name == b.name && a.sql == b.sql && a.params == b.params;
}

namespace {

// Collects the lines in the order they are added. The number form and AddLines both end in the
// text form of Add, so no line gets past its check.
class LineWriter {
public:
    void Add(const QString& name, const QString& value)
    {
        // A break inside a value would end its line early, and the reader would take the rest for
        // another setting or drop it.
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
            throw maker::EZYNError(QStringLiteral("The value of \"%1\" holds a line break and cannot be stored in the "
                                                  "scheduled report settings.").arg(name));
        m_lines << name + QLatin1Char('=') + value;
    }
    void Add(const QString& name, qsizetype value) { Add(name, QString::number(value)); }
    // Splits ready-made lines at their first "=" only to pass them through Add; a further "="
    // stays in the value.
    void AddLines(const QStringList& lines)
    {
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            Add(line.left(eq), line.mid(eq + 1));
        }
    }
    const QStringList& Lines() const { return m_lines; }

private:
    QStringList m_lines;
};

void WriteHeader(LineWriter& out, const ReportSettings& s, const QString& passPhrase)
{
    out.Add(keys::DataLocation, s.connection.location);
    out.Add(keys::DataUserName, s.connection.userName);
    out.Add(keys::DataPassword, maker::EncryptText(passPhrase, s.connection.password));
    out.Add(keys::DataClientDll, s.connection.clientLibrary);
    out.AddLines(TaskOptionLines(s.options));
}

void WriteVariables(LineWriter& out, const std::vector<ReportVariable>& variables, int k)
{
    // Stores the last index, not the count: three variables give 2, none give -1. ReadVariables
    // adds the one back.
    out.Add(keys::DatasetKey(keys::Variables, k), qsizetype(variables.size()) - 1);
    for (int i = 0; i < int(variables.size()); ++i) {
        out.Add(keys::IndexedKey(keys::VariableValue, k, i), variables[i].value);
        out.Add(keys::IndexedKey(keys::VariableName, k, i), variables[i].name);
    }
}

void WriteWindowDatasets(LineWriter& out, const ReportSettings& s)
{
    // Written only for two datasets or more; without this line the reader takes it that there is
    // one.
    if (s.datasets.size() > 1)
        out.Add(keys::DatasetCount, qsizetype(s.datasets.size()));
    for (int k = 0; k < int(s.datasets.size()); ++k) {
        const ReportDataset& d = s.datasets[k];
        out.Add(keys::DatasetKey(keys::ParamCount, k), qsizetype(d.params.size()));
        out.Add(keys::DatasetKey(keys::Sql, k), d.sql);
        // The variables belong to the whole report but are repeated under every dataset.
        // ReadVariables looks only at those of dataset 0.
        WriteVariables(out, s.variables, k);
        for (int i = 0; i < int(d.params.size()); ++i) {
            out.Add(keys::IndexedKey(keys::ParamName, k, i), d.params[i].name);
            out.Add(keys::IndexedKey(keys::ParamValue, k, i), d.params[i].value);
        }
        out.Add(keys::DatasetKey(keys::DatasetName, k), d.name);
    }
}

void WriteUserDatasets(LineWriter& out, const ReportSettings& s)
{
    out.Add(keys::UserReport, QStringLiteral("Yes"));
    for (int k = 0; k < int(s.datasets.size()); ++k) {
        const ReportDataset& d = s.datasets[k];
        // This layout has no dataset count: the reader goes up from 0 until a parameter count is
        // missing. It must therefore be written even when it is 0, or this dataset and those after
        // it would not be read.
        out.Add(keys::UserKey(keys::ParamCount, k), qsizetype(d.params.size()));
        out.Add(keys::UserKey(keys::Sql, k), d.sql);
        for (int i = 0; i < int(d.params.size()); ++i) {
            out.Add(keys::UserKey(keys::ParamName, k, i), d.params[i].name);
            out.Add(keys::UserKey(keys::ParamValue, k, i), d.params[i].value);
        }
        out.Add(keys::UserKey(keys::DatasetName, k), d.name);
    }
    WriteVariables(out, s.variables, 0);
}

// The settings end with their last line break: a stored block may come back longer than it was
// written (a byte more to an even length), and what follows the last break is no setting.
QByteArray CompleteLines(const QByteArray& text) { return text.left(text.lastIndexOf('\n') + 1); }

// Name=Value lines as raw bytes: the password is restored from its bytes, before any decoding.
class SettingsMap {
public:
    explicit SettingsMap(const QByteArray& text)
    {
        // The text ends in a line break, so the split leaves an empty last piece; it has no "="
        // and is skipped below like any other line without a name.
        for (QByteArray line : CompleteLines(text).split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype eq = line.indexOf('=');
            if (eq <= 0)
                continue;
            const QString name = maker::FromAnsi(line.left(eq)).toLower();
            // The first line of a name wins, as in SettingsValue, and later ones are ignored.
            if (!m_values.contains(name))
                m_values.insert(name, line.mid(eq + 1));
        }
    }
    // Tells a missing name from an empty value, which Bytes and Text cannot: both give empty for
    // either.
    bool Has(const QString& name) const { return m_values.contains(name.toLower()); }
    QByteArray Bytes(const QString& name) const { return m_values.value(name.toLower()); }
    QString Text(const QString& name) const { return maker::FromAnsi(Bytes(name)); }
    // A whole number; `ok` false when the name is missing or holds no number.
    int Number(const QString& name, bool* ok) const { return Text(name).trimmed().toInt(ok); }
    // For settings a run cannot do without. An empty value and a number too large for an int are
    // refused just like a missing name.
    int RequiredNumber(const QString& name) const
    {
        bool ok = false;
        const int n = Number(name, &ok);
        if (!ok)
            throw maker::EZYNError(
                QStringLiteral("The scheduled report settings hold no number under \"%1\".").arg(name));
        return n;
    }
    // A count of entries (datasets, their parameters, variables) that the data must hold one setting
    // each for at least: a larger count is refused, so that a damaged task cannot make a run build
    // entries without end.
    int CheckedCount(const QString& name, qint64 count) const
    {
        // The text's distinct names are the limit: with 10 settings a count of 11 is refused,
        // before a loop over it starts. A negative count passes and makes those loops run zero
        // times.
        if (count > m_values.size())
            throw maker::EZYNError(QStringLiteral("The scheduled report settings count %1 entries under \"%2\", more "
                                                  "than the %3 settings they hold.")
                                       .arg(count)
                                       .arg(name)
                                       .arg(m_values.size()));
        return int(count);
    }

private:
    QHash<QString, QByteArray> m_values;
};

// Judges by form alone, without trying to decipher: base64 characters, at most two "=" at the end
// and a length that divides by 4. So "abcd" passes and "abc" does not.
bool IsEnciphered(const QByteArray& value)
{
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
    return !value.isEmpty() && value.size() % 4 == 0 && base64.match(QString::fromLatin1(value)).hasMatch();
}

QString ReadPassword(const SettingsMap& map, const QString& passPhrase)
{
    // Taken as bytes because a scrambled password is no readable text until ScrambleText, which
    // undoes its own work, has run over it. Only then is it decoded.
    const QByteArray stored = map.Bytes(keys::DataPassword);
    if (IsEnciphered(stored))
        return maker::DecryptText(passPhrase, QString::fromLatin1(stored));
    return maker::FromAnsi(maker::ScrambleText(stored)).trimmed();
}

// Only the destination is required; any other option missing from the text comes out empty.
TTaskOptions ReadOptions(const SettingsMap& map)
{
    TTaskOptions o;
    o.Destination = map.RequiredNumber(keys::Destination);
    o.DestinationName = map.Text(keys::DestinationName);
    o.ReportPath = map.Text(keys::ReportPath);
    o.EmailFrom = map.Text(keys::EmailFrom);
    o.EmailTo = map.Text(keys::EmailTo);
    o.Emailcc = map.Text(keys::Emailcc);
    o.Emailbcc = map.Text(keys::Emailbcc);
    o.EmailSubject = map.Text(keys::EmailSubject);
    o.EmailRealName = map.Text(keys::EmailRealName);
    // "Hello<cr>Bye<cr>" gives "Hello", "Bye" and an empty piece. An empty or missing body gives a
    // single empty piece, so last() below has an entry to look at, and the body ends up with no
    // lines.
    o.EmailBody = map.Text(keys::EmailBody).split(keys::BodyLineEnd);
    // The writer ends every line with the marker, which leaves an empty last piece; a body written
    // by other means may end without it, and its last line is kept.
    if (o.EmailBody.last().isEmpty())
        o.EmailBody.removeLast();
    return o;
}

std::vector<ReportVariable> ReadVariables(const SettingsMap& map)
{
    bool ok = false;
    const int last = map.Number(keys::Variables, &ok);
    // The sum is made in 64 bits, as adding one to the largest int would overflow. Without a
    // number there are no variables, which is no error.
    const int count = ok ? map.CheckedCount(keys::Variables, qint64(last) + 1) : 0;
    std::vector<ReportVariable> variables;
    for (int i = 0; i < count; ++i)
        variables.push_back({map.Text(keys::IndexedKey(keys::VariableName, 0, i)),
                             map.Text(keys::IndexedKey(keys::VariableValue, 0, i))});
    return variables;
}

// A missing name or select text is read as empty, but a missing parameter count raises.
ReportDataset ReadWindowDataset(const SettingsMap& map, int k)
{
    ReportDataset d;
    d.name = map.Text(keys::DatasetKey(keys::DatasetName, k));
    d.sql = map.Text(keys::DatasetKey(keys::Sql, k));
    const QString countKey = keys::DatasetKey(keys::ParamCount, k);
    const int count = map.CheckedCount(countKey, map.RequiredNumber(countKey));
    for (int i = 0; i < count; ++i)
        d.params.push_back({map.Text(keys::IndexedKey(keys::ParamName, k, i)),
                            map.Text(keys::IndexedKey(keys::ParamValue, k, i))});
    return d;
}

// The same steps as ReadWindowDataset under the keys of the user layout; a change to one most
// likely belongs in the other.
ReportDataset ReadUserDataset(const SettingsMap& map, int k)
{
    ReportDataset d;
    d.name = map.Text(keys::UserKey(keys::DatasetName, k));
    d.sql = map.Text(keys::UserKey(keys::Sql, k));
    const QString countKey = keys::UserKey(keys::ParamCount, k);
    const int count = map.CheckedCount(countKey, map.RequiredNumber(countKey));
    for (int i = 0; i < count; ++i)
        d.params.push_back({map.Text(keys::UserKey(keys::ParamName, k, i)),
                            map.Text(keys::UserKey(keys::ParamValue, k, i))});
    return d;
}

} // namespace

QStringList WriteReportSettings(const ReportSettings& settings, const QString& passPhrase)
{
    LineWriter out;
    WriteHeader(out, settings, passPhrase);
    if (settings.userReport)
        WriteUserDatasets(out, settings);
    else
        WriteWindowDatasets(out, settings);
    return out.Lines();
}

// The last line is ended as well; otherwise CompleteLines would cut it off on reading.
QByteArray ReportSettingsText(const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += maker::ToAnsi(line) + "\r\n";
    return text;
}

ReportSettings ReadReportSettings(const QByteArray& text, const QString& passPhrase)
{
    const SettingsMap map(text);
    ReportSettings s;
    s.connection = {map.Text(keys::DataLocation), map.Text(keys::DataUserName), ReadPassword(map, passPhrase),
                    map.Text(keys::DataClientDll)};
    s.options = ReadOptions(map);
    // The value is compared with regard to case, unlike the names. Anything but "Yes", a missing
    // line included, means the window layout.
    s.userReport = map.Text(keys::UserReport) == QLatin1String("Yes");
    if (s.userReport) {
        // Each round needs a parameter count that is really in the text, so the loop ends by
        // itself and needs no CheckedCount.
        for (int k = 0; map.Has(keys::UserKey(keys::ParamCount, k)); ++k)
            s.datasets.push_back(ReadUserDataset(map, k));
    } else {
        const int count = map.Has(keys::DatasetCount)
                              ? map.CheckedCount(keys::DatasetCount, map.RequiredNumber(keys::DatasetCount))
                              : 1;
        for (int k = 0; k < count; ++k)
            s.datasets.push_back(ReadWindowDataset(map, k));
    }
    s.variables = ReadVariables(map);
    return s;
}

QStringList SettingsLines(const QByteArray& text)
{
    // Splits at CR LF only, and drops just the empty piece after the last one; empty lines in
    // between are kept. An empty text gives an empty list.
    QStringList lines = maker::FromAnsi(CompleteLines(text)).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString SettingsValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line that starts with "=" has no name and is passed over, as in SettingsMap.
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

QString JoinSqlLines(const QString& sql)
{
    QString joined;
    // CR LF comes first in the pattern so that the pair counts as one break. "select *" and "from
    // A" on two lines become "select * from A " with a blank at the end, which keeps the words at
    // a break apart.
    for (const QString& line : sql.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        joined += line.trimmed() + QLatin1Char(' ');
    return joined;
}

QString ParamValueText(const QVariant& value)
{
    // Asked before the type, so that a null date or number is stored as empty too.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // 15 significant digits keep a decimal as it was entered: 0.1 stays "0.1", where 17 digits
        // would give 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

} // namespace scheduledreports
