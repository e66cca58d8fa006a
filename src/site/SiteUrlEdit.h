#pragma once

#include <QLineEdit>

// The Site URL's edit: it shows a password inside the address ("https://name:password@host/...")
// as dots until asked to show it, while the user types anywhere in it as in any edit. The
// address typed is Address(); text() is what the edit shows.
class TSiteUrlEdit : public QLineEdit {
public:
    explicit TSiteUrlEdit(QWidget* parent = nullptr);

    QString Address() const { return address_; }
    void SetPasswordShown(bool shown);

private:
    // Carries an edit of the shown text over to the address, then shows the address again.
    void Follow(const QString& shown);
    void Show();

    QString address_;
    QString shown_; // the text shown when the last edit was followed
    bool passwordShown_ = false;
    bool showing_ = false;
};

// What an edit of the shown text makes of the address. The shown text is the address with some
// characters replaced, one for one, so a place in one is the same place in the other. The edit
// left the cursor at `cursor` in `shown`, behind what it typed, pasted or deleted.
QString FollowEdit(const QString& address, const QString& before, const QString& shown, int cursor);

// The address with the password inside it replaced by as many dots.
QString MaskSiteUrlPassword(const QString& address);
