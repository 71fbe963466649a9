#include "ledger/HostState.h"

#include "maker/AnsiText.h"
#include "maker/EZYNError.h"
#include "maker/RegionalSettings.h"
#include "maker/zynTaskDialog.h"
#include "platform/com/ErrorInfo.h"

namespace ledger {

using namespace platform::com;

namespace {

QString textOf(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

const char16_t* utf16Of(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Host side: runs in the host's copy of maker, so it reaches the host's current presenter. No
// exception may go back into the server: a presenter that fails counts as a dialog that could not
// be shown, as with ShowTaskMessage itself.
std::int32_t presentOnHost(const zynHostTaskMessage* message)
{
    if (!message)
        return maker::mrNone;
    try {
        const maker::TaskMessage shown{textOf(message->title),
                                       textOf(message->instruction),
                                       textOf(message->content),
                                       message->buttons,
                                       static_cast<maker::TTaskDialogIcon>(message->icon),
                                       message->defaultButton};
        return maker::CurrentTaskMessagePresenter()->present(shown);
    } catch (...) {
        return maker::mrNone;
    }
}

// Server side: the presenter that sends every message of this library to the host's.
class HostPresenter : public maker::TaskMessagePresenter {
public:
    void setHost(std::int32_t (*present)(const zynHostTaskMessage*)) { m_present = present; }

    int present(const maker::TaskMessage& message) override
    {
        const zynHostTaskMessage plain{utf16Of(message.title),
                                       utf16Of(message.instruction),
                                       utf16Of(message.content),
                                       message.buttons,
                                       static_cast<std::int32_t>(message.icon),
                                       message.defaultButton};
        return m_present(&plain);
    }

private:
    std::int32_t (*m_present)(const zynHostTaskMessage*) = nullptr;
};

HostPresenter g_hostPresenter;

} // namespace

HostStateSnapshot::HostStateSnapshot()
    : m_title(maker::ApplicationTitle()),
      m_codePage(maker::AnsiCodePage()),
      m_dateFormat(maker::ShortDateFormat()),
      m_state{sizeof(zynHostState),
              &presentOnHost,
              utf16Of(m_title),
              m_codePage.constData(),
              maker::DecimalSeparator().unicode(),
              utf16Of(m_dateFormat),
              platform::com::OwnErrorInfoSink()}
{
}

HRESULT TakeHostState(const zynHostState* state)
{
    if (!state)
        return E_POINTER;
    if (state->size < sizeof(zynHostState) || !state->presentTaskMessage || !state->ansiCodePage ||
        !state->setErrorInfo)
        return E_INVALIDARG;
    // Every value is checked before any is taken, so a refused state changes nothing.
    const QChar previousSeparator = maker::DecimalSeparator();
    const QString previousFormat = maker::ShortDateFormat();
    try {
        maker::SetDecimalSeparator(QChar(state->decimalSeparator));
        maker::SetShortDateFormat(textOf(state->shortDateFormat));
        maker::SetAnsiCodePage(QByteArray(state->ansiCodePage));
    } catch (const maker::EZYNError&) {
        maker::SetDecimalSeparator(previousSeparator);
        maker::SetShortDateFormat(previousFormat);
        return E_INVALIDARG;
    }
    maker::SetApplicationTitle(textOf(state->applicationTitle));
    g_hostPresenter.setHost(state->presentTaskMessage);
    maker::SetTaskMessagePresenter(&g_hostPresenter);
    platform::com::SetErrorInfoSink(state->setErrorInfo);
    return S_OK;
}

} // namespace ledger
