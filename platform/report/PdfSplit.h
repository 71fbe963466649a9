#pragma once
// Splits a PDF that the PDF export wrote into files of consecutive pages, each a whole PDF of its own.
// Several documents painted through one writer share the work of building each font's subset (the
// writer builds it once, from every glyph the pages use); split, every file holds its pages and one
// copy of each font's subset and of everything else its pages use.
//
//   const QList<QByteArray> files = SplitPdf(written, {{2}, {1}, {3}}); // pages 1-2, 3 and 4-6
//
// It reads what the export writes: one cross-reference table, objects "n 0 obj ... endobj" whose
// streams follow their dictionary, a page tree of one level. Raises ReportError on anything else.
#include <QByteArray>
#include <QList>

#include <utility>

namespace platform::report {

// One file of the split: its pages, and texts to put in place of others in what it holds (a title
// in the document information and in an uncompressed metadata stream, whose length is set anew).
struct PdfPart {
    int pageCount = 1;
    QList<std::pair<QByteArray, QByteArray>> replacements;
};

// The files of the parts, in order; together the parts hold every page of the PDF.
QList<QByteArray> SplitPdf(const QByteArray& pdf, const QList<PdfPart>& parts);

} // namespace platform::report
