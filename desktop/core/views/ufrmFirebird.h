#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace desktop {

// "Firebird Connection Settings": edits the server settings of the settings file. Changes the
// connection globals and the file only on "&OK"; Escape closes without saving or asking.
class TfrmFirebird : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFirebird(QWidget* parent = nullptr);

    QString IniFileName;   // the settings file inside the settings folder
    QString CacheFileName; // the schema cache file name

    QLineEdit* edtClientDLL = nullptr;
    QLineEdit* edtServer = nullptr;
    QComboBox* edtProtocol = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPassword = nullptr;

    void btnOKClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormPaint();
    void selectClientLibrary();
    void selectServer();

    QLabel* m_status = nullptr;
    bool m_painted = false;
};

} // namespace desktop
