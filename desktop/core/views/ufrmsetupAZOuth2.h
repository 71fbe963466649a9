#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace platform::firebird {
class Dataset;
}

namespace desktop {

// "Azure Directory - OAUTH2 ": the Office365 application registration of the settings row that
// the system settings window has open. "&Save" writes the values (the secret enciphered) and
// closes; a save the database refuses is shown and the dialog stays open. "Cancel" drops the
// pending changes of the row. "Clear Tokens" empties the stored tokens and nothing else.
class TfrmSetupOAuth2 : public QDialog {
    Q_OBJECT
public:
    TfrmSetupOAuth2(platform::firebird::Dataset& settingsRow, QWidget* parent = nullptr);

    QLineEdit* authEndpoint() const { return m_auth; }
    QLineEdit* tokenEndpoint() const { return m_token; }
    QSpinBox* port() const { return m_port; }
    QLineEdit* clientId() const { return m_clientId; }
    QLineEdit* clientSecret() const { return m_secret; }

public slots:
    void Save();
    void Cancel();
    void ClearTokens();

protected:
    void reject() override; // Esc and the frame's close cancel

private:
    platform::firebird::Dataset& m_row;
    QLineEdit* m_auth = nullptr;
    QLineEdit* m_token = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_clientId = nullptr;
    QLineEdit* m_secret = nullptr;
};

} // namespace desktop
