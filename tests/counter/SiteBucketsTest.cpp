// The site's buckets as action 8 answers them: one record per bucket asked, or nothing at all.
#include "counter/SiteBuckets.h"

#include <gtest/gtest.h>

namespace {

// Three rising bounds make two buckets, so a valid answer here has exactly two records, each
// opening with its bucket's lower bound.
const std::vector<std::int64_t> kBounds = {1743379200, 1743465600, 1743552000};

TEST(SiteBuckets, EveryBucketAskedIsReadInOrder)
{
    // Each record is a quoted start and two quoted counts; records are split by "^" and closed by
    // "^OK".
    const auto buckets
        = counter::ReadSiteBucketsAnswer(R"("1743379200","120","7"^"1743465600","0","0"^OK)", kBounds);
    ASSERT_TRUE(buckets);
    EXPECT_EQ(*buckets, (std::vector<counter::Bucket>{{1743379200, 120, 7}, {1743465600, 0, 0}}));
}

TEST(SiteBuckets, AnAnswerThatIsNotTheBucketsAskedIsNone)
{
    // Any flaw here rejects the whole answer rather than keeping the good records: a bucket too
    // few or too many, wrong order, no closing "^OK", a missing value, a negative or
    // int64-overflowing count, or an unquoted or non-digit value.
    for (const char* answer : {
             "BADREQUEST", "OK", "", "DBFAIL",
             R"("1743379200","120","7"^OK)", // a bucket short
             R"("1743379200","120","7"^"1743465600","0","0"^"1743552000","1","0"^OK)", // one too many
             R"("1743465600","0","0"^"1743379200","120","7"^OK)", // out of order
             R"("1743379200","120","7"^"1743465600","0","0")", // cut off before "^OK"
             R"("1743379200","120"^"1743465600","0","0"^OK)", // a value short
             R"("1743379200","-1","7"^"1743465600","0","0"^OK)",
             R"("1743379200","99999999999999999999","7"^"1743465600","0","0"^OK)",
             R"(1743379200,120,7^1743465600,0,0^OK)", // unquoted
             R"("1743379200","1 2","7"^"1743465600","0","0"^OK)",
         })
        EXPECT_FALSE(counter::ReadSiteBucketsAnswer(answer, kBounds)) << answer;
}

// Valid bounds number at least two and at most kMaxBounds, rise strictly, and are not negative.
TEST(SiteBuckets, BoundsMustRiseAndStayWithinWhatOneRequestCarries)
{
    EXPECT_TRUE(counter::AreValidBounds({0, 1}));
    EXPECT_FALSE(counter::AreValidBounds({5}));
    EXPECT_FALSE(counter::AreValidBounds({5, 5}));
    EXPECT_FALSE(counter::AreValidBounds({6, 5}));
    EXPECT_FALSE(counter::AreValidBounds({-3600, 0}));
    // kMaxBounds + 1 bounds an hour apart fail only on their count; after pop_back there are
    // exactly kMaxBounds, and they pass.
    std::vector<std::int64_t> many(counter::kMaxBounds + 1);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<std::int64_t>(i) * 3600;
    EXPECT_FALSE(counter::AreValidBounds(many));
    many.pop_back();
    EXPECT_TRUE(counter::AreValidBounds(many));
}

} // namespace
