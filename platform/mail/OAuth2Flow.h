#pragma once
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class QThread;
class QTcpSocket;

namespace platform::mail {

struct OAuth2Settings {
    int listenPort = 0; // 0: a port the system chooses
    QString authorizationEndpoint;
    QString tokenEndpoint;
    QString clientId;
    QString clientSecret;
    QString scope;
    QString caFile; // certificates to trust for the token endpoint besides the system's store
};

// The OAuth2 authorization-code flow of a desktop program: startAuth() opens a listener on the
// loopback address and gives the address for the browser; the listener takes the browser's
// redirect, checks its state value, answers with the allow or deny page and trades the code for
// tokens at the token endpoint (with the PKCE verifier). The caller polls authFlowState().
class OAuth2Flow {
public:
    enum State { Idle = 0, WaitingForRedirect = 1, WaitingForToken = 2, Completed = 3, Denied = 4, Failed = 5 };

    explicit OAuth2Flow(OAuth2Settings settings);
    ~OAuth2Flow();
    OAuth2Flow(const OAuth2Flow&) = delete;
    OAuth2Flow& operator=(const OAuth2Flow&) = delete;

    // Returns the address to open in the browser; raises MailError when the authorization endpoint
    // is not an https address or the listener cannot start.
    QString startAuth();
    int listenPort() const { return m_port; }
    QString redirectUri() const;

    void setRedirectAllowHtml(const QString& html);
    void setRedirectDenyHtml(const QString& html);

    int authFlowState() const { return m_state.load(); }
    // Stops waiting for the browser; the state stays as it was.
    void cancel();
    QString failureInfo() const;
    // The token endpoint's answer, or the error the browser brought back when access was denied.
    QString accessTokenResponse() const;
    QString accessToken() const;
    QString refreshToken() const;

    void setRefreshToken(const QString& token);
    // Trades the refresh token for new tokens; raises MailError when the endpoint refuses.
    void refreshAccessToken();

private:
    void listen(std::shared_ptr<struct ListenerStart> start);
    void serve(QTcpSocket* socket);
    void answerRedirect(QTcpSocket& socket, const QByteArray& request);
    void exchangeCode(const QString& code);
    void takeTokens(const QByteArray& answer);
    void fail(const QString& info);

    OAuth2Settings m_settings;
    QString m_expectedState;
    QString m_verifier;
    int m_port = 0;
    std::atomic<int> m_state{Idle};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QThread> m_listener;

    mutable QMutex m_mutex; // guards the texts below, which the listener writes
    QString m_allowHtml;
    QString m_denyHtml;
    QString m_failureInfo;
    QString m_response;
    QString m_accessToken;
    QString m_refreshToken;
};

} // namespace platform::mail
