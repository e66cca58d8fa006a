#pragma once

// A test against one loopback server that plays the reseller's news server (under "/news/")
// and the update server (under "/liveupdate/tallywick/"), and whatever else the test answers
// on it, so that the order of every request shows in one record.

#include "support/RecordingServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ResellerServersTest : public testing::Test {
protected:
    std::string NewsBase() const { return server.Url("/news"); }
    std::string UpdateBase() const { return server.Url("/liveupdate/tallywick/"); }
    void AnswerNews(const std::string& script, ServerAnswer answer) { server.Answer("/news/" + script, answer); }
    void PublishVersion(const std::string& fileText)
    {
        server.Answer("/liveupdate/tallywick/mainappupdate.inf", ServerAnswer::Text(fileText));
    }
    std::vector<RecordedRequest> RequestsTo(const std::string& path) const
    {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : server.Requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    RecordingServer server;
};
