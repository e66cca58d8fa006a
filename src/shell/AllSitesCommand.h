#pragma once

// "All Sites": the window that shows every site the program knows in one table. It is made
// once, on first use, and asks every counter afresh each time it is opened and, while it stays
// open, every watch interval; the watcher's alert words are put beside each site as its checks
// come in.

#include "allsites/AllSitesQuery.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
namespace allsites {
class TfrmAllSites;
}

struct AllSitesCommandContext {
    QWidget& owner; // the main window: the all-sites window stays in front of it
    std::function<std::vector<allsites::SiteEntry>()> sites;
    // The watcher's words for the site at this index of `sites` (allsites::AlertWords).
    std::function<QString(int site)> alertWords;
    // Shows that site in the main window.
    std::function<void(int site)> openSite;
    // How long after its last answers an open window asks again (the watcher's interval);
    // unset: the window's own.
    std::function<std::chrono::milliseconds()> refreshInterval = {};
    allsites::QueryOptions options{};
};

class TAllSitesCommand : public QObject {
public:
    explicit TAllSitesCommand(AllSitesCommandContext context);
    ~TAllSitesCommand() override;

    // Shows the window (made on first use), lists the sites and asks every counter.
    void Open();
    // A watch check ended: the alert words of every site as the watcher knows them now.
    void AlertsChanged();
    // A site was added, renamed or removed: an open window lists the sites anew and asks again.
    void SitesChanged();
    // Null until first opened.
    allsites::TfrmAllSites* Window() const { return window_.get(); }

private:
    void ListSites();

    AllSitesCommandContext context_;
    std::unique_ptr<allsites::TfrmAllSites> window_;
    int siteCount_ = 0;
};
