#pragma once
// The timesheet window's phrase bar: one panel per bracket, one button per phrase. A click on a
// phrase reports it (the window adds it to the notes editor that has the focus); a right-click on
// the bar reads the phrases and brackets again. The buttons never take the focus, so the notes
// editor keeps it while a phrase is clicked.
#include <QToolBox>

namespace desktop {

class PhraseBar : public QToolBox {
    Q_OBJECT
public:
    explicit PhraseBar(QWidget* parent = nullptr);

    // Builds the bar from the tables; a failure to read them leaves the bar empty.
    void LoadQuickTextBar();
    // The panel of a bracket (titles match trimmed); made when there is none.
    QWidget* FindPhrasePanel(const QString& bracketName);

signals:
    void phraseClicked(const QString& phrase);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void addPhrase(QWidget* panel, const QString& phrase);
    void clearPanels();
};

} // namespace desktop
