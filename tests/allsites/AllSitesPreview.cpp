// tallywick_allsites_preview NAME=URL...: the all-sites window on the counters given, for looking
// at it by eye until the program keeps several sites. Prints the site's index when a row is opened.
#include "allsites/FAllSites.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::vector<allsites::SiteEntry> sites;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos) {
            std::cerr << "usage: tallywick_allsites_preview NAME=URL..." << std::endl;
            return 2;
        }
        sites.push_back({argument.substr(0, equals), {argument.substr(equals + 1), ""}});
    }
    allsites::TfrmAllSites window;
    QObject::connect(&window, &allsites::TfrmAllSites::OpenSite, [](int site) { std::cout << "open " << site << std::endl; });
    window.SetSites(sites);
    window.show();
    return application.exec();
}
