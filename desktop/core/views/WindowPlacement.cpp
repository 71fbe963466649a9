#include "desktop/core/views/WindowPlacement.h"

#include "desktop/core/CoreSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ChildWindow.h"

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <exception>

namespace desktop {

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kState = QStringLiteral("WindowState");

// A window may keep its place under a section of its own (property "placementSection").
QString sectionOf(const QWidget* window)
{
    const QString own = window->property("placementSection").toString();
    return own.isEmpty() ? window->objectName() : own;
}

bool inNormalState(const QWidget* frame) { return !frame->isMaximized() && !frame->isMinimized(); }

// The smallest size the frame can be used at.
QSize minimumOf(const QWidget* frame) { return frame->minimumSizeHint().expandedTo(frame->minimumSize()); }

// Follows the place a frame has in normal state. A frame in the main window's work area does not
// tell it while it is maximised or minimised (the normal geometry of a child widget is empty), and a
// frame first shown maximised (as the main window shows every window while one is) never had one:
// restored for the first time, it goes to the place it was meant to have (its kept place, or the
// size the window asks for) rather than to whatever size it had before it was first shown.
class NormalPlace : public QObject {
public:
    explicit NormalPlace(QWidget* frame) : QObject(frame), m_frame(frame)
    {
        setObjectName(QStringLiteral("normalPlace"));
        if (inNormalState(frame) && frame->isVisible())
            m_place = frame->geometry();
        frame->installEventFilter(this);
    }

    static NormalPlace* of(QWidget* frame)
    {
        auto* keeper = frame->findChild<NormalPlace*>(QStringLiteral("normalPlace"), Qt::FindDirectChildrenOnly);
        return keeper ? keeper : new NormalPlace(frame);
    }

    // The place in normal state: the last one the frame had, else the one it is meant to have.
    QRect place() const { return m_place.isValid() ? m_place : m_meant; }
    // Where the frame goes when it is next restored, if it had no place in normal state yet.
    void meant(const QRect& place) { m_meant = place; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (inNormalState(m_frame) && m_frame->isVisible())
                m_place = m_frame->geometry();
            break;
        case QEvent::WindowStateChange:
            // The frame puts back its own place after this event: the meant one follows it.
            if (inNormalState(m_frame))
                QTimer::singleShot(0, this, [this] { restored(); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    void restored()
    {
        if (!inNormalState(m_frame))
            return;
        QRect place = m_frame->geometry();
        if (m_meant.isValid())
            place = m_meant;
        m_meant = QRect();
        place.setSize(place.size().expandedTo(minimumOf(m_frame)));
        place = platform::ui::WithinWorkArea(place, platform::ui::WorkArea(m_frame));
        if (place != m_frame->geometry())
            m_frame->setGeometry(place);
    }

    QWidget* m_frame;
    QRect m_place; // the last place in normal state; none while the frame had none
    QRect m_meant;
};

// Gives the frame the place in normal state, or keeps it for its first restoring while it is
// maximised or minimised.
void placeFrame(QWidget* frame, const QRect& place)
{
    NormalPlace* keeper = NormalPlace::of(frame);
    if (inNormalState(frame))
        frame->setGeometry(platform::ui::WithinWorkArea(place, platform::ui::WorkArea(frame)));
    else
        keeper->meant(place);
}

} // namespace

bool RestorePlacement(QWidget* window)
{
    QWidget* frame = platform::ui::ChildFrame(window);
    NormalPlace::of(frame); // from the first show on
    const platform::ini::IniFile ini(GetDesktopSettingsFile());
    const QString section = sectionOf(window);
    if (!ini.ValueExists(section, kLeft))
        return false;
    // The kept place is that of the window in normal state. A frame the main window shows maximised
    // (as it shows every window while one is) keeps filling the work area until it is restored.
    QRect place(ini.ReadInteger(section, kLeft, frame->x()), ini.ReadInteger(section, kTop, frame->y()),
                ini.ReadInteger(section, kWidth, frame->width()), ini.ReadInteger(section, kHeight, frame->height()));
    if (frame->minimumSize() == frame->maximumSize()) // a fixed frame keeps its size
        place.setSize(frame->size());
    else
        place.setSize(place.size().expandedTo(minimumOf(frame)));
    placeFrame(frame, place);
    switch (ini.ReadInteger(section, kState, 0)) {
    case 1:
        frame->showMinimized();
        break;
    case 2:
        frame->showMaximized();
        break;
    default:
        break;
    }
    return true;
}

void PlaceOnFirstShow(QWidget* window, bool* placed, int top)
{
    if (*placed)
        return;
    if (RestorePlacement(window))
        *placed = true;
    else
        platform::ui::PlaceAtTop(window, placed, top);
}

void SetFirstSize(QWidget* window, const QSize& size)
{
    QWidget* frame = platform::ui::ChildFrame(window);
    placeFrame(frame, QRect(inNormalState(frame) ? frame->pos() : QPoint(0, 0), size.expandedTo(minimumOf(frame))));
}

void SavePlacement(QWidget* window)
{
    QWidget* frame = platform::ui::ChildFrame(window);
    QRect place = inNormalState(frame) ? frame->geometry() : NormalPlace::of(frame)->place();
    // Never smaller than the window can be used at (nor the empty place of a frame that was never
    // in normal state).
    place.setSize(place.size().expandedTo(minimumOf(frame)));
    try {
        platform::ini::IniFile ini(GetDesktopSettingsFile());
        const QString section = sectionOf(window);
        ini.WriteInteger(section, kLeft, place.x());
        ini.WriteInteger(section, kTop, place.y());
        ini.WriteInteger(section, kWidth, place.width());
        ini.WriteInteger(section, kHeight, place.height());
        ini.WriteInteger(section, kState, frame->isMinimized() ? 1 : frame->isMaximized() ? 2 : 0);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // Safe to drop: the place is a convenience; a read-only settings folder keeps the last one.
    }
}

} // namespace desktop
