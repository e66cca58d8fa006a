/*
 * Creates the all-sites window on the first Open and feeds it. Each Open, and each site change
 * while the window is shown, lists the sites from the context, and every listing is followed by
 * the alert words of each listed site; siteCount_ keeps how many were listed for those alert
 * updates.
 */
#include "shell/AllSitesCommand.h"

#include "allsites/FAllSites.h"

#include <QWidget>

TAllSitesCommand::TAllSitesCommand(AllSitesCommandContext context)
    : context_(std::move(context))
{
}

TAllSitesCommand::~TAllSitesCommand() = default;

void TAllSitesCommand::Open()
{
    if (!window_) {
        window_ = std::make_unique<allsites::TfrmAllSites>(context_.options, &context_.owner);
        QObject::connect(window_.get(), &allsites::TfrmAllSites::OpenSite, this, [this](int site) {
            if (context_.openSite)
                context_.openSite(site);
        });
        if (context_.refreshInterval)
            window_->SetRefreshInterval(context_.refreshInterval);
        // Over the main window the first time; where the owner leaves it after that.
        window_->move(context_.owner.geometry().center() - window_->rect().center());
    }
    ListSites();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void TAllSitesCommand::AlertsChanged()
{
    if (!window_ || !context_.alertWords)
        return;
    for (int site = 0; site < siteCount_; ++site)
        window_->SetAlert(site, context_.alertWords(site));
}

void TAllSitesCommand::SitesChanged()
{
    if (window_ && window_->isVisible())
        ListSites();
}

void TAllSitesCommand::ListSites()
{
    const std::vector<allsites::SiteEntry> sites = context_.sites();
    siteCount_ = static_cast<int>(sites.size());
    window_->SetSites(sites);
    AlertsChanged();
}
