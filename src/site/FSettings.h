#pragma once

#include "site/ServerSettings.h"

#include "site/SiteUrlEdit.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMessageBox;


namespace net {
class HttpClient;
}

// What the Settings window takes from the window that opens it.
struct SettingsWindowContext {
    // Writes the settings files: an empty text on success, else one plain sentence that says
    // what failed. Empty: nothing is written.
    std::function<std::string(const ServerSettings&)> save = {};
    // Says why a value is refused or the settings could not be saved.
    TMessageBox* messages = nullptr;
    // Asks the counter for Test; null: no Test.
    net::HttpClient* http = nullptr;
};

// The Settings window: five edits for the server settings and the counter's key. OK refuses
// a Site URL that is no web address and a MySQL host that is one, makes a key when there is
// none, saves, and only then copies everything into the settings it was given; a save that
// fails keeps the window open with what was typed. Cancel, Escape or any other way out
// changes nothing.
class TfrmSettings : public QDialog {
    Q_OBJECT
public:
    TfrmSettings(ServerSettings& settings, SettingsWindowContext context = {}, QWidget* parent = nullptr);

    TSiteUrlEdit* edtSite;
    QLineEdit* edtHostname;
    QLineEdit* edtDatabase;
    QLineEdit* edtUsername;
    QLineEdit* edtPassword;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // Shows both passwords, the database's and one inside the Site URL.
    QCheckBox* chkShowPasswords;
    // Whether a key is set, and what a new one asks of the user.
    QLabel* lblKey;
    QPushButton* btnNewKey;
    // Asks the counter with the values typed, and says what works and what does not.
    QPushButton* btnTest;
    QLabel* lblTest;

    void btnOkClick();
    void btnCancelClick();
    void btnNewKeyClick();
    void btnTestClick();
    void chkShowPasswordsClick();

    // The key the window holds: the settings' own, or a new one.
    const std::string& Key() const { return key_; }

protected:
    void reject() override;

private:
    // The settings as the edits and the key hold them now.
    ServerSettings Typed() const;
    // Why the values typed cannot be used; empty when they can.
    std::string Refusal(const ServerSettings& typed) const;
    void Warn(const std::string& text);
    void ShowKeyState(bool madeHere);
    void FitHeight(QLabel& label);

    ServerSettings& settings_;
    SettingsWindowContext context_;
    std::string key_;
    bool testing_ = false;
};
