/*
 * Cuts one PDF into several, each a file with its own pages and the objects they use. PdfFile
 * reads the whole once: the cross-reference table gives the objects, the trailer the catalog, the
 * catalog the page tree and the tree the pages. Part then follows the references from the catalog
 * and its pages, numbers what it reached anew and writes it with a fresh page tree, table and
 * trailer. SplitPdf checks the page counts first and then takes the parts in order. A table or
 * page tree that cannot be followed raises ReportError.
 */
#include "platform/report/PdfSplit.h"

#include "platform/report/ReportError.h"

#include <QCryptographicHash>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace platform::report {

namespace {

[[noreturn]] void Unreadable(const char* what)
{
    throw ReportError(QStringLiteral("The PDF written cannot be split into documents: %1").arg(QLatin1String(what)));
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return IsSpace(c) || std::string_view("()<>[]{}/%").find(c) != std::string_view::npos; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A reference "n 0 R" in the text of an object's dictionary: where it stands and the object it names.
struct Reference {
    // Offsets into the text, the end exclusive: in "/Font 17 0 R" begin is 6 and end is 12.
    qsizetype begin = 0;
    qsizetype end = 0;
    int object = 0;
};

// The references of a dictionary's text (strings skipped: a title may read "1 0 R").
std::vector<Reference> ReferencesIn(const QByteArray& text)
{
    std::vector<Reference> references;
    const qsizetype size = text.size();
    const auto number = [&](qsizetype& i) {
        const qsizetype start = i;
        while (i < size && IsDigit(text[i]))
            ++i;
        return i > start;
    };
    for (qsizetype i = 0; i < size;) {
        const char c = text[i];
        if (c == '(') { // a literal string: balanced brackets, backslash escapes
            int depth = 0;
            for (; i < size; ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '(')
                    ++depth;
                else if (text[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
        } else if (c == '<' && i + 1 < size && text[i + 1] == '<') { // a dictionary opens
            // Both brackets are passed at once, or the second would start a hexadecimal string and
            // hide what follows up to the next ">".
            i += 2;
        } else if (c == '<') { // a hexadecimal string
            i = text.indexOf('>', i);
            if (i < 0)
                break;
            ++i;
        } else if (IsDigit(c) && (i == 0 || IsDelimiter(text[i - 1]))) {
            const qsizetype begin = i;
            number(i);
            qsizetype j = i;
            while (j < size && IsSpace(text[j]))
                ++j;
            const qsizetype generation = j;
            // Only generation 0 counts. When the match fails, i stands just after the first
            // number, so the next one gets its turn: "0 5 0 R" yields object 5, not 0.
            if (j > i && number(j) && j - generation == 1 && text[generation] == '0') {
                qsizetype k = j;
                while (k < size && IsSpace(text[k]))
                    ++k;
                if (k > j && k < size && text[k] == 'R' && (k + 1 == size || IsDelimiter(text[k + 1]))) {
                    references.push_back({begin, k + 1, text.mid(begin, i - begin).toInt()});
                    i = k + 1;
                }
            }
        } else {
            ++i;
        }
    }
    return references;
}

// Changes the length a stream's dictionary gives by `change`; the length must be given there.
void SetStreamLength(QByteArray& dictionary, qsizetype change)
{
    const qsizetype key = dictionary.indexOf("/Length ");
    qsizetype begin = key + 8;
    while (begin < dictionary.size() && IsSpace(dictionary[begin]))
        ++begin;
    qsizetype end = begin;
    while (end < dictionary.size() && IsDigit(dictionary[end]))
        ++end;
    qsizetype after = end;
    while (after < dictionary.size() && IsSpace(dictionary[after]))
        ++after;
    // A second number after the first means a reference, as in "/Length 12 0 R": the length is
    // kept in another object, which is not at hand here to correct.
    if (key < 0 || end == begin || (after < dictionary.size() && IsDigit(dictionary[after])))
        Unreadable("a stream whose length is given elsewhere would change");
    dictionary.replace(begin, end - begin, QByteArray::number(dictionary.mid(begin, end - begin).toLongLong() + change));
}

// One object of the PDF: the text of its dictionary (or value) and the stream that follows it.
struct PdfObject {
    QByteArray dictionary;
    QByteArray stream; // "stream ... endstream" and what follows up to "endobj", verbatim
    // Offsets into `dictionary` as it was read; once that text changes they must be found again.
    std::vector<Reference> references;
};

// Holds the parsed whole. The constructor reads everything and Part changes nothing, so it can be
// called for one part after another. The PDF's bytes are kept by reference and must outlive this
// object.
class PdfFile {
public:
    explicit PdfFile(const QByteArray& pdf) : m_pdf(pdf)
    {
        // The order matters: the trailer is searched for from the table's position, and the
        // catalog it names is looked up among the objects read from the table.
        readCrossReferences();
        readTrailer();
        const PdfObject& catalog = object(m_root);
        for (const Reference& r : catalog.references) {
            if (object(r.object).dictionary.contains("/Type /Pages"))
                m_pageTree = r.object;
        }
        if (m_pageTree == 0)
            Unreadable("the catalog names no page tree");
        const QByteArray& tree = object(m_pageTree).dictionary;
        const qsizetype kids = tree.indexOf("/Kids");
        const qsizetype open = tree.indexOf('[', kids);
        const qsizetype close = tree.indexOf(']', open);
        if (kids < 0 || open < 0 || close < 0)
            Unreadable("the page tree lists no pages");
        for (const Reference& r : ReferencesIn(tree.mid(open, close - open))) {
            // The line feed or space after "/Page" belongs to the test, since "/Type /Page" alone
            // would also match a nested "/Type /Pages".
            if (!object(r.object).dictionary.contains("/Type /Page\n") && !object(r.object).dictionary.contains("/Type /Page "))
                Unreadable("the page tree has more than one level");
            m_pages.push_back(r.object);
        }
    }

    int PageCount() const { return int(m_pages.size()); }

    // The file of the part's pages from the page `first` on (0-based).
    QByteArray Part(int first, const PdfPart& part) const
    {
        const int count = part.pageCount;
        // Numbered anew: the catalog 1, the page tree 2, the document information 3, then every object
        // the catalog (but for its page tree) and the pages use, in their order in the whole.
        std::set<int> used;
        std::vector<int> pending{m_root};
        for (int p = first; p < first + count; ++p)
            pending.push_back(m_pages[p]);
        while (!pending.empty()) {
            const int number = pending.back();
            pending.pop_back();
            // The page tree is not followed: a page names it as its parent, and through it the
            // pages of the other parts would come along. An object seen before is skipped, which
            // also ends circles of references.
            if (number == m_pageTree || !used.insert(number).second)
                continue;
            for (const Reference& r : object(number).references)
                pending.push_back(r.object);
        }
        std::map<int, int> renumbered{{m_root, 1}, {m_pageTree, 2}};
        if (m_info)
            renumbered[m_info] = 3;
        // With a document information the numbers go on from 4. If the catalog is object 1 and
        // objects 1, 7 and 9 are used, 7 becomes 4, 9 becomes 5, and `next` ends at 6, the size of
        // the new table.
        int next = int(renumbered.size()) + 1;
        for (int number : used) {
            if (!renumbered.count(number))
                renumbered[number] = next++;
        }

        QByteArray out = m_pdf.left(m_firstObject); // the header
        std::vector<qsizetype> offsets(next, 0);
        const auto write = [&](int number, const QByteArray& dictionary, const QByteArray& stream,
                               const std::vector<Reference>& references) {
            offsets[number] = out.size();
            out += QByteArray::number(number) + " 0 obj";
            qsizetype from = 0;
            // Copies the text between the references and puts the new number into each, so "17 0
            // R" becomes "4 0 R" when 17 was renumbered to 4. The references must stand in
            // ascending order and belong to this very text.
            for (const Reference& r : references) {
                out.append(QByteArrayView(dictionary).sliced(from, r.begin - from));
                out += QByteArray::number(renumbered.at(r.object)) + " 0 R";
                from = r.end;
            }
            out.append(QByteArrayView(dictionary).sliced(from));
            out += stream;
            out += "endobj\n";
        };
        for (const auto& [original, number] : renumbered) {
            if (original == m_pageTree)
                continue;
            const PdfObject& o = object(original);
            if (part.replacements.isEmpty()) {
                write(number, o.dictionary, o.stream, o.references);
                continue;
            }
            PdfObject replaced = o;
            for (const auto& [before, after] : part.replacements) {
                replaced.dictionary.replace(before, after);
                replaced.stream.replace(before, after);
            }
            // The kept stream text includes its keywords, but these cancel out in the difference,
            // which is just what the data grew or shrank by.
            if (replaced.stream.size() != o.stream.size())
                SetStreamLength(replaced.dictionary, replaced.stream.size() - o.stream.size());
            write(number, replaced.dictionary, replaced.stream, ReferencesIn(replaced.dictionary));
        }
        QByteArray kids;
        for (int p = first; p < first + count; ++p)
            kids += QByteArray::number(renumbered.at(m_pages[p])) + " 0 R\n";
        write(2, "\n<<\n/Type /Pages\n/Kids\n[\n" + kids + "]\n/Count " + QByteArray::number(count) + "\n>>\n", {}, {});

        const qsizetype crossReferences = out.size();
        // Object 0 heads the list of free objects, as the format asks. Each entry takes 20 bytes,
        // hence the padded offset and the space before the line feed: offset 1234 is written as
        // 0000001234.
        out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
        for (int number = 1; number < next; ++number)
            out += QByteArray::number(offsets[number]).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<<\n/Size " + QByteArray::number(next) + "\n/Root 1 0 R\n";
        if (m_info)
            out += "/Info 3 0 R\n";
        if (m_hasId) {
            // Hashed over all that is written so far, so the ID follows the content of this part's
            // file; it has to be computed before it is added itself.
            const QByteArray id = QCryptographicHash::hash(out, QCryptographicHash::Md5).toHex();
            out += "/ID [<" + id + "> <" + id + ">]\n";
        }
        out += ">>\nstartxref\n" + QByteArray::number(crossReferences) + "\n%%EOF\n";
        return out;
    }

private:
    const PdfObject& object(int number) const
    {
        const auto found = m_objects.find(number);
        if (found == m_objects.end())
            Unreadable("an object is missing");
        return found->second;
    }

    // The table's objects, each read from where it starts to where the next one starts.
    void readCrossReferences()
    {
        const qsizetype start = m_pdf.lastIndexOf("startxref");
        if (start < 0)
            Unreadable("no cross-reference table");
        // The 9 passes over "startxref" itself; the first line after it is the table's offset, and
        // the split cuts off the "%%EOF" behind it.
        m_crossReferences = m_pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong();
        if (!m_pdf.mid(m_crossReferences).startsWith("xref"))
            Unreadable("no cross-reference table");
        // White space becomes single blanks, so the table is one row of words: a first number and
        // a count, then three words for each object (offset, generation, state).
        const QList<QByteArray> tokens = m_pdf.mid(m_crossReferences + 4, m_pdf.indexOf("trailer", m_crossReferences) - m_crossReferences - 4)
                                             .simplified()
                                             .split(' ');
        // Ordered by offset rather than number, since an object's end is found from the object
        // that follows it in the file.
        std::map<qsizetype, int> byOffset;
        for (qsizetype t = 0; t + 1 < tokens.size();) {
            int number = tokens[t].toInt();
            const int count = tokens[t + 1].toInt();
            t += 2;
            for (int i = 0; i < count && t + 2 < tokens.size(); ++i, ++number, t += 3) {
                if (tokens[t + 2] == "n")
                    byOffset[tokens[t].toLongLong()] = number;
            }
        }
        if (byOffset.empty())
            Unreadable("no objects");
        m_firstObject = byOffset.begin()->first;
        for (auto it = byOffset.begin(); it != byOffset.end(); ++it) {
            const qsizetype end = std::next(it) == byOffset.end() ? m_crossReferences : std::next(it)->first;
            m_objects[it->second] = readObject(it->first, end, it->second);
        }
    }

    PdfObject readObject(qsizetype offset, qsizetype end, int number) const
    {
        const QByteArray header = QByteArray::number(number) + " 0 obj";
        if (m_pdf.mid(offset, header.size()) != header)
            Unreadable("an object is not where the table says");
        const qsizetype bodyStart = offset + header.size();
        // Searched backwards from the end, because a stream's data may hold the same word by
        // chance.
        const qsizetype bodyEnd = m_pdf.lastIndexOf("endobj", end);
        if (bodyEnd < bodyStart)
            Unreadable("an object does not end");
        PdfObject o;
        const QByteArray body = m_pdf.mid(bodyStart, bodyEnd - bodyStart);
        qsizetype stream = -1;
        for (qsizetype at = body.indexOf("stream"); at >= 0; at = body.indexOf("stream", at + 1)) {
            qsizetype before = at;
            while (before > 0 && IsSpace(body[before - 1]))
                --before;
            // The word opens a stream only when it follows the ">>" of a dictionary and white
            // space comes after it, so "endstream" is passed over.
            if (before >= 2 && body.mid(before - 2, 2) == ">>" && at + 6 < body.size() && IsSpace(body[at + 6])) {
                stream = at;
                break;
            }
        }
        o.dictionary = stream < 0 ? body : body.left(stream);
        o.stream = stream < 0 ? QByteArray() : body.mid(stream);
        o.references = ReferencesIn(o.dictionary);
        return o;
    }

    void readTrailer()
    {
        const qsizetype trailer = m_pdf.indexOf("trailer", m_crossReferences);
        if (trailer < 0)
            Unreadable("no trailer");
        const QByteArray text = m_pdf.mid(trailer, m_pdf.lastIndexOf("startxref") - trailer);
        const std::vector<Reference> references = ReferencesIn(text);
        for (const Reference& r : references) {
            const QByteArray key = text.left(r.begin).trimmed();
            if (key.endsWith("/Root"))
                m_root = r.object;
            else if (key.endsWith("/Info"))
                m_info = r.object;
        }
        m_hasId = text.contains("/ID");
        // Object 0 is never a real one in a PDF, so 0 stands for none here, as it does for m_info
        // and m_pageTree.
        if (m_root == 0)
            Unreadable("the trailer names no catalog");
    }

    const QByteArray& m_pdf;
    qsizetype m_crossReferences = 0;
    qsizetype m_firstObject = 0;
    std::map<int, PdfObject> m_objects;
    int m_root = 0;
    int m_info = 0;
    int m_pageTree = 0;
    bool m_hasId = false;
    std::vector<int> m_pages;
};

} // namespace

QList<QByteArray> SplitPdf(const QByteArray& pdf, const QList<PdfPart>& parts)
{
    const PdfFile file(pdf);
    int total = 0;
    for (const PdfPart& part : parts) {
        if (part.pageCount < 1)
            Unreadable("a document without pages");
        total += part.pageCount;
    }
    // Part takes its pages by index without a check, so the counts must agree before the first
    // cut. Parts of 2 and 3 pages need a whole of 5 and start at pages 0 and 2.
    if (total != file.PageCount())
        Unreadable("its pages are not the documents' pages");
    QList<QByteArray> files;
    int first = 0;
    for (const PdfPart& part : parts) {
        files.append(file.Part(first, part));
        first += part.pageCount;
    }
    return files;
}

} // namespace platform::report
