#pragma once

// One running program per settings folder: two would write the same files. The first start
// holds a lock file in the folder and listens for later starts; a later one asks it to come
// to the front and ends.

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLockFile;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(std::string settingsDirectory, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // True when this is the only program on the folder (also when the folder cannot hold a
    // lock: running twice is better than not at all); false when another runs, which has
    // been asked to come to the front.
    bool Claim();

    // A later start asked this one to come to the front.
    std::function<void()> OnActivate;

private:
    bool AskRunningOne();

    std::string settingsDirectory_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The name both starts meet under: the same for one folder and one user, short enough for a
// socket's path.
std::string InstanceServerName(const std::string& settingsDirectory);
