#include "desktop/timecapture/views/PhraseBar.h"

#include "desktop/timecapture/Phrases.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QScrollArea>
#include <QVariant>

namespace desktop {

namespace {

constexpr int kButtonHeight = 40;
constexpr int kButtonStep = 33; // each button overlaps the next by 7
constexpr int kFirstTop = 8;
const char* const kNextTop = "nextTop";

// The phrase wrapped onto the button's two lines, the second cut with an ellipsis when too long.
QString wrapped(const QString& phrase, const QFontMetrics& metrics, int width)
{
    const QStringList words = phrase.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    qsizetype used = 0;
    for (; used < words.size(); ++used) {
        const QString longer = first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        if (!first.isEmpty() && metrics.horizontalAdvance(longer) > width)
            break;
        first = longer;
    }
    first = metrics.elidedText(first, Qt::ElideRight, width);
    const QString rest = words.mid(used).join(QLatin1Char(' '));
    return rest.isEmpty() ? first : first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

} // namespace

PhraseBar::PhraseBar(QWidget* parent) : QToolBox(parent)
{
    setObjectName(QStringLiteral("TxtPhraseBar"));
    setToolTip(QStringLiteral("Select Text/Phrase to add to focused notes section. Right-Click mouse to reload"));
    setFixedWidth(190);
}

void PhraseBar::LoadQuickTextBar()
{
    QList<PhrasePanel> panels;
    try {
        panels = ReadPhrasePanels();
    } catch (const std::exception&) {
        return; // the bar stays empty; a right-click tries again
    }
    for (const PhrasePanel& p : panels) {
        QWidget* panel = FindPhrasePanel(p.caption);
        for (const QString& phrase : p.phrases)
            addPhrase(panel, phrase);
    }
    if (count() > 0)
        setCurrentIndex(0);
}

QWidget* PhraseBar::FindPhrasePanel(const QString& bracketName)
{
    const QString name = bracketName.trimmed();
    for (int i = 0; i < count(); ++i)
        if (itemText(i).trimmed() == name)
            return widget(i);
    // The tool box puts each panel into a scroll box of its own.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("scroll%1").arg(count()));
    panel->setProperty(kNextTop, kFirstTop);
    const int index = addItem(panel, bracketName);
    setItemToolTip(index, bracketName);
    for (QScrollArea* scroll : findChildren<QScrollArea*>())
        scroll->setFocusPolicy(Qt::NoFocus); // a click on a panel leaves the focus in the notes
    return panel;
}

void PhraseBar::addPhrase(QWidget* buttons, const QString& phrase)
{
    const int top = buttons->property(kNextTop).toInt();
    auto* button = new QPushButton(buttons);
    button->setObjectName(QStringLiteral("phrase"));
    button->setProperty("phrase", phrase);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setPointSize(9);
    button->setFont(font);
    const int width = this->width() - 10 - 8 - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    button->setGeometry(8, top, width, kButtonHeight);
    button->setText(wrapped(phrase, button->fontMetrics(), width - 8));
    connect(button, &QPushButton::clicked, this, [this, phrase] { emit phraseClicked(phrase); });
    button->show(); // a panel already shown (a rebuild) does not show the buttons made on it
    buttons->setProperty(kNextTop, top + kButtonStep);
    buttons->setMinimumHeight(top + kButtonHeight + kFirstTop);
}

void PhraseBar::clearPanels()
{
    while (count() > 0) {
        QWidget* panel = widget(0);
        removeItem(0);
        delete panel;
    }
}

void PhraseBar::contextMenuEvent(QContextMenuEvent* event)
{
    clearPanels();
    LoadQuickTextBar();
    event->accept();
}

} // namespace desktop
