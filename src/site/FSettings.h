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
    // The site's name, and what the site is called while it has none. Shown at the top only
    // with `rename`.
    std::string siteName = {};
    std::string unnamedSite = {};
    // Each returns an empty text on success, else one plain sentence that says what failed.
    std::function<std::string(const std::string& name)> rename = {};
    // A new site with the values typed, in place of changing this one; empty: no Add Site.
    std::function<std::string(const ServerSettings& settings, const std::string& name)> add = {};
    // Removes this site, once the owner said yes; empty: this site cannot be removed.
    std::function<std::string()> remove = {};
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

    // The site: its name, a new one in its place, or none.
    QLineEdit* edtSiteName = nullptr;
    QPushButton* btnAddSite = nullptr;
    QPushButton* btnRemoveSite = nullptr;
    QLabel* lblSite = nullptr;
    void btnAddSiteClick();
    void btnRemoveSiteClick();
    // True after Add Site: Ok adds a site and leaves the one the window opened on as it was.
    bool AddingSite() const { return adding_; }
    // True once the site the window opened on was removed.
    bool SiteRemoved() const { return removed_; }
    // Another part of the settings (how sites are watched, say), above the note and the buttons.
    void AddSection(QWidget* section);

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
    bool adding_ = false;
    bool removed_ = false;
    class QVBoxLayout* layout_ = nullptr;
    int sectionsAt_ = 0;
};
