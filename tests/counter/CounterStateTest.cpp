// The counter's state as action 6 answers it, read by the names of its values.
#include "counter/CounterState.h"

#include <gtest/gtest.h>

TEST(CounterState, TheRecordIsReadByItsColumnsAndAnythingElseIsNoState)
{
    const std::optional<counter::CounterState> state = counter::ReadStateAnswer(
        R"("1743417000","2","1743416880","DBFAIL","40","3","1743412200","1743414120","SPOOLFULL","1743415200","512","52428800"^OK)");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->now, 1743417000);
    EXPECT_EQ(state->waiting, 2);
    EXPECT_EQ(state->waitingSince, 1743416880);
    EXPECT_EQ(state->waitingWhy, "DBFAIL");
    EXPECT_EQ(state->lost, 40);
    EXPECT_EQ(state->lostRun, 3);
    EXPECT_EQ(state->lostFirst, 1743412200);
    EXPECT_EQ(state->lostLast, 1743414120);
    EXPECT_EQ(state->lostWhy, "SPOOLFULL");
    EXPECT_EQ(state->historyFrom, 1743415200);

    // Values that do not apply are empty; a newer counter may add values at the end.
    const std::optional<counter::CounterState> quiet
        = counter::ReadStateAnswer(R"("1743417000","0","","","0","0","","","","","0","52428800","","more"^OK)");
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->waitingSince, 0);
    EXPECT_EQ(quiet->lostWhy, "");

    // Referers by day are kept since a UTC day; a counter of the version before does not say.
    const std::optional<counter::CounterState> withDays
        = counter::ReadStateAnswer(R"("1743417000","0","","","0","0","","","","","0","52428800","1743379200"^OK)");
    ASSERT_TRUE(withDays);
    EXPECT_EQ(withDays->referersFrom, 1743379200);
    EXPECT_EQ(state->referersFrom, 0);

    for (const char* other : {"BADREQUEST", "DBFAIL", "OK", "", "<html>state</html>",
             R"("1743417000","0","","","0","0","","","","","0"^OK)", // a value short
             R"("1743417000","x","","","0","0","","","","","0","52428800"^OK)", // no number
             R"("1743417000","-5","","","0","0","","","","","0","52428800"^OK)",
             R"("1743417000","0","","","0","0","","","","","0","52428800","day"^OK)",
             R"("1","0","","","0","0","","","","","0","5"^"2","0","","","0","0","","","","","0","5"^OK)"})
        EXPECT_FALSE(counter::ReadStateAnswer(other)) << other;
}
