#pragma once

// Escape ends the running request in whichever window of the program has the focus, a modal
// one included, while it runs; at other times Escape does what it always did there.

#include <QObject>

#include <functional>

class TCancelKey final : public QObject {
public:
    // `cancel` ends the running request.
    explicit TCancelKey(std::function<void()> cancel, QObject* parent = nullptr);
    ~TCancelKey() override;

    // Listens to every window's keys while active.
    void SetActive(bool active);
    bool Active() const { return active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> cancel_;
    bool active_ = false;
};
