#include "site/SiteUrlEdit.h"

#include "site/SiteUrl.h"

#include <algorithm>

TSiteUrlEdit::TSiteUrlEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &TSiteUrlEdit::Follow);
}

void TSiteUrlEdit::SetPasswordShown(bool shown)
{
    passwordShown_ = shown;
    Show();
}

void TSiteUrlEdit::Follow(const QString& shown)
{
    if (showing_)
        return;
    address_ = FollowEdit(address_, shown_, shown, cursorPosition());
    shown_ = shown;
    Show();
}

void TSiteUrlEdit::Show()
{
    const QString wanted = passwordShown_ ? address_ : MaskSiteUrlPassword(address_);
    if (wanted != text()) {
        // Same length, so the cursor and the selection stay where the user left them.
        const int cursor = cursorPosition();
        const int selectedFrom = selectionStart();
        const int selectedLength = static_cast<int>(selectedText().size());
        showing_ = true;
        setText(wanted);
        showing_ = false;
        if (selectedFrom >= 0)
            setSelection(selectedFrom, selectedLength);
        else
            setCursorPosition(cursor);
    }
    shown_ = wanted;
}

QString FollowEdit(const QString& address, const QString& before, const QString& shown, int cursor)
{
    // What follows the cursor was there before; what lies in front of the changed part is
    // still the address's. Without a cursor to go by (it is not behind the change), the
    // longest common end says where the change lies.
    const int limit = static_cast<int>(std::min(before.size(), shown.size()));
    int suffix = static_cast<int>(shown.size()) - cursor;
    if (suffix < 0 || suffix > limit || !before.endsWith(QStringView(shown).right(suffix))) {
        suffix = 0;
        while (suffix < limit && before[before.size() - 1 - suffix] == shown[shown.size() - 1 - suffix])
            ++suffix;
    }
    int prefix = 0;
    while (prefix < limit - suffix && before[prefix] == shown[prefix])
        ++prefix;
    if (address.size() != before.size())
        return shown; // out of step: take what is shown
    return address.left(prefix) + shown.mid(prefix, shown.size() - prefix - suffix) + address.right(suffix);
}

QString MaskSiteUrlPassword(const QString& address)
{
    const QByteArray bytes = address.toUtf8();
    const std::optional<TextSpan> span = SiteUrlPasswordSpan(std::string_view(bytes.constData(), bytes.size()));
    if (!span)
        return address;
    const qsizetype start = QString::fromUtf8(bytes.constData(), static_cast<qsizetype>(span->start)).size();
    const qsizetype length
        = QString::fromUtf8(bytes.constData() + span->start, static_cast<qsizetype>(span->length)).size();
    QString masked = address;
    masked.replace(start, length, QString(length, QChar(0x2022)));
    return masked;
}
