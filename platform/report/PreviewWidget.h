#pragma once
#include "platform/report/Output.h"

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

class QPrintPreviewWidget;
class QLabel;
class QPrinter;

namespace platform::report {

// The desktop's answers to the outputs: file dialogs, the print dialog, the system's document
// viewer and a progress dialog.
class WidgetOutputUi : public OutputUi {
public:
    explicit WidgetOutputUi(QWidget* parent = nullptr) : m_parent(parent) {}
    QString AskSaveFileName(const QString& suggested, const QString& filter, const QString& caption) override;
    bool AskPrinter(QPrinter& printer) override;
    void OpenDocument(const QString& fileName) override;
    void Progress(const QString& stage, int done, int total) override;
    void ShowPreview(Report& report) override;

private:
    QWidget* m_parent;
    QPointer<QProgressDialog> m_progress;
};

// The preview of prepared pages: page navigation, zoom, print and PDF export. It keeps a copy of
// the pages, so the report component may prepare other reports while it is open.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    PreviewWidget(const PreparedReport& pages, const PrintOptions& print, OutputUi& ui, QWidget* parent = nullptr);
    ~PreviewWidget() override;

    int PageCount() const { return m_pages.PageCount(); }
    int CurrentPage() const; // 1-based
    QPrintPreviewWidget* View() const { return m_view; }
    // Keeps the answers the preview was made with for as long as the preview lives.
    void KeepUi(std::unique_ptr<OutputUi> ui) { m_keptUi = std::move(ui); }

public slots:
    void PrintPages();
    void ExportPdf();

protected:
    void keyPressEvent(QKeyEvent* event) override; // Escape closes

private:
    void UpdatePageLabel();

    PreparedReport m_pages;
    PrintOptions m_print;
    OutputUi& m_ui;
    std::unique_ptr<OutputUi> m_keptUi;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
};

// Shows the report's prepared pages in a preview window of their own (freed when closed), in front
// and active; `ui` serves the window's print and PDF buttons and must outlive it.
PreviewWidget* ShowPreview(Report& report, OutputUi& ui, QWidget* parent = nullptr);

} // namespace platform::report
