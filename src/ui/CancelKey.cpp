/*
 * Turns an unmodified Escape into a call of the cancel function while active. It does this by
 * installing itself as an event filter on the application object, so it sees keys for every window
 * before they do.
 */
#include "ui/CancelKey.h"

#include <QCoreApplication>
#include <QKeyEvent>

TCancelKey::TCancelKey(std::function<void()> cancel, QObject* parent)
    : QObject(parent),
      cancel_(std::move(cancel))
{ }

TCancelKey::~TCancelKey()
{
    SetActive(false);
}

void TCancelKey::SetActive(bool active)
{
    // Does nothing without an application object, and a repeated call with the same state never
    // installs the filter twice.
    if (active == active_ || !QCoreApplication::instance())
        return;
    active_ = active;
    if (active)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TCancelKey::eventFilter(QObject* watched, QEvent* event)
{
    const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
    if (!escape)
        return QObject::eventFilter(watched, event);
    // Taken here, so that a dialog does not also close on it and a shortcut does not fire.
    event->accept();
    // ShortcutOverride is also swallowed, but only KeyPress cancels, so one press cancels once.
    if (event->type() == QEvent::KeyPress && cancel_)
        cancel_();
    return true;
}
