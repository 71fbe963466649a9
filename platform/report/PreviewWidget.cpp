/*
 * Puts prepared pages on screen in a window with a toolbar, and answers the questions of the
 * report outputs with Qt dialogs. The window works on its own copy of the pages: the view asks for
 * them through paintRequested, and the Print and PDF buttons pass the same copy to the outputs.
 * Those buttons reach the user through a reference to an OutputUi, which has to live as long as
 * the window. When WidgetOutputUi opens the preview itself, it makes a second instance and hands
 * its ownership to the window.
 */
#include "platform/report/PreviewWidget.h"

#include "maker/zynTaskDialog.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QScreen>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace platform::report {

// A cancelled dialog gives an empty string.
QString WidgetOutputUi::AskSaveFileName(const QString& suggested, const QString& filter, const QString& caption)
{
    return QFileDialog::getSaveFileName(m_parent, caption, suggested, filter);
}

// The dialog works directly on `printer`, so the user's choices are in it when this returns true.
bool WidgetOutputUi::AskPrinter(QPrinter& printer)
{
    QPrintDialog dialog(&printer, m_parent);
    return dialog.exec() == QDialog::Accepted;
}

// Failing to open is only a warning, not an error, because the file has already been written; the
// message shows its path so the user can find it.
void WidgetOutputUi::OpenDocument(const QString& fileName)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        maker::ShowTaskMessage(QString(), QStringLiteral("The file was written but could not be opened"),
                               QStringLiteral("%1\r\rNo program on this computer opens it; open it from its folder.")
                                   .arg(QDir::toNativeSeparators(fileName)),
                               maker::cbOK, maker::tiWarning, maker::mrOK);
}

// Creates the dialog on the first call and reuses it for later ones. The QPointer turns null once
// the closed dialog is deleted, so a later run gets a new one.
void WidgetOutputUi::Progress(const QString& stage, int done, int total)
{
    QPointer<QProgressDialog>& dialog = m_progress;
    if (!dialog) {
        dialog = new QProgressDialog(m_parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // No cancel button, since nothing here passes a cancellation back to the caller.
        dialog->setCancelButton(nullptr);
        dialog->setMinimumDuration(500);
    }
    // A total of 0 or less means the count is not known: stage "Writing" with 3 and 12 reads
    // "Writing page 3 of 12", with 3 and 0 "Writing page 3".
    dialog->setLabelText(total > 0 ? QStringLiteral("%1 page %2 of %3").arg(stage).arg(done).arg(total)
                                   : QStringLiteral("%1 page %2").arg(stage).arg(done));
    dialog->setMaximum(std::max(total, 0));
    dialog->setValue(total > 0 ? done : 0);
    if (total > 0 && done >= total)
        dialog->close();
    // Lets the dialog repaint while the caller is busy in its loop. Other waiting events are
    // handled here too, so their handlers can run in the middle of an output.
    QApplication::processEvents();
}

void WidgetOutputUi::ShowPreview(Report& report)
{
    // The preview outlives this call (and often this object): it gets answers of its own.
    auto ui = std::make_unique<WidgetOutputUi>(m_parent);
    PreviewWidget* preview = platform::report::ShowPreview(report, *ui, m_parent);
    // Moving the pointer changes the owner but not the object's address, so the reference the
    // preview took above stays valid.
    preview->KeepUi(std::move(ui));
}

// Stores copies of the pages and print options but only a reference to `ui`.
PreviewWidget::PreviewWidget(const PreparedReport& pages, const PrintOptions& print, OutputUi& ui, QWidget* parent)
    : QWidget(parent), m_pages(pages), m_print(print), m_ui(ui), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(QStringLiteral("Preview"));
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    // The view paints nothing by itself; it asks here whenever it needs the pages. The full
    // qualification is needed because the member PrintPages hides the free function of that name.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { platform::report::PrintPages(m_pages, *printer); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &PreviewWidget::UpdatePageLabel);

    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("Print"), this, &PreviewWidget::PrintPages);
    bar->addAction(QStringLiteral("PDF"), this, &PreviewWidget::ExportPdf);
    bar->addSeparator();
    // The view numbers pages from 1. Previous on the first page and Next on the last ask for a
    // page outside the range, which the view ignores.
    bar->addAction(QStringLiteral("First"), this, [this] { m_view->setCurrentPage(1); UpdatePageLabel(); });
    bar->addAction(QStringLiteral("Previous"), this, [this] { m_view->setCurrentPage(CurrentPage() - 1); UpdatePageLabel(); });
    bar->addAction(QStringLiteral("Next"), this, [this] { m_view->setCurrentPage(CurrentPage() + 1); UpdatePageLabel(); });
    bar->addAction(QStringLiteral("Last"), this, [this] { m_view->setCurrentPage(m_view->pageCount()); UpdatePageLabel(); });
    bar->addSeparator();
    bar->addAction(QStringLiteral("Zoom in"), m_view, [this] { m_view->zoomIn(); });
    bar->addAction(QStringLiteral("Zoom out"), m_view, [this] { m_view->zoomOut(); });
    bar->addAction(QStringLiteral("Whole page"), m_view, &QPrintPreviewWidget::fitInView);
    bar->addAction(QStringLiteral("Page width"), m_view, &QPrintPreviewWidget::fitToWidth);
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_view);
    // As large as a page wants, within the screen it opens on.
    QSize size(900, 1000);
    // Each dimension is limited to nine tenths of the free screen area: with 1920 x 1040 available
    // the limit is 1728 x 936, and the window becomes 900 x 936.
    if (const QScreen* on = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(on->availableGeometry().size() * 9 / 10);
    resize(size);
    UpdatePageLabel();
}

// Defined here because the header only declares QPrinter, and the unique_ptr needs the complete
// type to delete it.
PreviewWidget::~PreviewWidget() = default;

void PreviewWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

int PreviewWidget::CurrentPage() const
{
    return m_view->currentPage();
}

// The total comes from the copied pages rather than the view, so it does not depend on the view
// having drawn them yet.
void PreviewWidget::UpdatePageLabel()
{
    m_pageLabel->setText(QStringLiteral("  Page %1 of %2").arg(m_view->currentPage()).arg(m_pages.PageCount()));
}

// Asks for the dialog whatever the report's own setting; changing a copy leaves m_print as it was
// given.
void PreviewWidget::PrintPages()
{
    PrintOptions options = m_print;
    options.showDialog = true;
    PrintReport(m_pages, options, m_ui);
}

// Starts from a new PdfExport each time, so no options carry over from an earlier export.
void PreviewWidget::ExportPdf()
{
    PdfExport pdf;
    pdf.Options().openAfterExport = false;
    pdf.Export(m_pages, m_ui);
}

// The window deletes itself when closed, so callers must not use the returned pointer after that;
// a QPointer notices it.
PreviewWidget* ShowPreview(Report& report, OutputUi& ui, QWidget* parent)
{
    auto* preview = new PreviewWidget(report.PreparedPages(), report.Print(), ui, parent);
    // Without this flag a widget with a parent would appear inside the parent instead of as a
    // window of its own.
    preview->setWindowFlag(Qt::Window, true);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(report.Name().isEmpty() ? QStringLiteral("Preview") : report.Name());
    // In front and active, over a maximised main window and the window that made it.
    preview->show();
    preview->raise();
    preview->activateWindow();
    return preview;
}

} // namespace platform::report
