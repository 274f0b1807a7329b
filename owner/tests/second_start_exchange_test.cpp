// The receiver's table of second-start tickets: claim and withdraw in every order, answers given
// without a claim or after a withdraw, unknown tickets, closing, how long answers are remembered, the
// bound on what is held, and where tickets come from.
#include "owner/second_start_exchange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace jumptask {
namespace {

// Tickets from a list, then from a counter: what a row needs of the random numbers.
struct Draws {
    std::vector<std::uint32_t> values;
    std::size_t next = 0;
    std::uint32_t counter = 1000;
};

std::uint32_t Draw(void* context) noexcept {
    auto& draws = *static_cast<Draws*>(context);
    return draws.next < draws.values.size() ? draws.values[draws.next++] : draws.counter++;
}

enum class Operation { registerRecord, ask, withdraw, claim, settleAccepted, settleDeclined, close, wait };

// One call on the table and what it must give: for registerRecord, whether a ticket (non-zero) comes;
// for ask and withdraw the state; for claim whether it is claimed; for wait the milliseconds that pass.
// `record` is the index of a ticket registered earlier in the row (-1: a ticket never given).
struct Step {
    Operation operation;
    int record = 0;
    std::uint64_t expected = 0;
};

using State = SecondStartState;
constexpr std::uint64_t asState(State state) {
    return static_cast<std::uint64_t>(state);
}

struct Race {
    const char* what;
    std::vector<Step> steps;
};

void PrintTo(const Race& row, std::ostream* out) {
    *out << row.what;
}

class SecondStartRace : public ::testing::TestWithParam<Race> {};

TEST_P(SecondStartRace, IsDecidedUnderTheLock) {
    Draws draws;
    SecondStartExchange exchange{Draw, &draws};
    std::vector<std::uint32_t> tickets;
    std::uint64_t now = 5000;
    const auto ticketOf = [&](int record) {
        return record < 0 ? 77'777u : tickets.at(static_cast<std::size_t>(record));
    };
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.operation) {
        case Operation::registerRecord: {
            const std::uint32_t ticket = exchange.Register(now);
            EXPECT_EQ(ticket != 0, step.expected != 0);
            tickets.push_back(ticket);
            break;
        }
        case Operation::ask:
            EXPECT_EQ(asState(exchange.Answer(ticketOf(step.record), SecondStartQuestion::ask, now)), step.expected);
            break;
        case Operation::withdraw:
            EXPECT_EQ(asState(exchange.Answer(ticketOf(step.record), SecondStartQuestion::withdraw, now)),
                      step.expected);
            break;
        case Operation::claim:
            EXPECT_EQ(exchange.Claim(ticketOf(step.record), now), step.expected != 0);
            break;
        case Operation::settleAccepted:
            exchange.Settle(ticketOf(step.record), true, now);
            break;
        case Operation::settleDeclined:
            exchange.Settle(ticketOf(step.record), false, now);
            break;
        case Operation::close:
            exchange.Close(now);
            break;
        case Operation::wait:
            now += step.expected;
            break;
        }
    }
}

using Op = Operation;
INSTANTIATE_TEST_SUITE_P(
    Orders,
    SecondStartRace,
    ::testing::Values(Race{"withdraw before claim: the taking side skips it",
                           {{Op::registerRecord, 0, 1},
                            {Op::ask, 0, asState(State::queued)},
                            {Op::withdraw, 0, asState(State::withdrawn)},
                            {Op::claim, 0, false},
                            {Op::ask, 0, asState(State::withdrawn)}}},
                      Race{"claim before withdraw: the start follows the claim",
                           {{Op::registerRecord, 0, 1},
                            {Op::claim, 0, true},
                            {Op::withdraw, 0, asState(State::claimed)},
                            {Op::ask, 0, asState(State::claimed)},
                            {Op::settleAccepted, 0},
                            {Op::ask, 0, asState(State::accepted)},
                            {Op::withdraw, 0, asState(State::accepted)}}},
                      Race{"declined after the claim",
                           {{Op::registerRecord, 0, 1},
                            {Op::claim, 0, true},
                            {Op::settleDeclined, 0},
                            {Op::ask, 0, asState(State::declined)}}},
                      Race{"an answer after a withdraw changes nothing",
                           {{Op::registerRecord, 0, 1},
                            {Op::withdraw, 0, asState(State::withdrawn)},
                            {Op::settleAccepted, 0},
                            {Op::ask, 0, asState(State::withdrawn)}}},
                      Race{"an answer without a claim changes nothing",
                           {{Op::registerRecord, 0, 1},
                            {Op::settleAccepted, 0},
                            {Op::ask, 0, asState(State::queued)},
                            {Op::claim, 0, true},
                            {Op::ask, 0, asState(State::claimed)}}},
                      Race{"a ticket is claimed once",
                           {{Op::registerRecord, 0, 1}, {Op::claim, 0, true}, {Op::claim, 0, false}}},
                      Race{"a second answer changes nothing",
                           {{Op::registerRecord, 0, 1},
                            {Op::claim, 0, true},
                            {Op::settleDeclined, 0},
                            {Op::settleAccepted, 0},
                            {Op::ask, 0, asState(State::declined)}}},
                      Race{"unknown tickets",
                           {{Op::ask, -1, asState(State::unknown)},
                            {Op::withdraw, -1, asState(State::unknown)},
                            {Op::claim, -1, false},
                            {Op::settleAccepted, -1},
                            {Op::ask, -1, asState(State::unknown)}}},
                      Race{"two records apart",
                           {{Op::registerRecord, 0, 1},
                            {Op::registerRecord, 0, 1},
                            {Op::withdraw, 0, asState(State::withdrawn)},
                            {Op::claim, 1, true},
                            {Op::ask, 1, asState(State::claimed)},
                            {Op::ask, 0, asState(State::withdrawn)}}},
                      Race{"closing answers what is queued and lets the claimed one be answered",
                           {{Op::registerRecord, 0, 1},
                            {Op::registerRecord, 0, 1},
                            {Op::claim, 0, true},
                            {Op::close},
                            {Op::ask, 1, asState(State::closing)},
                            {Op::withdraw, 1, asState(State::closing)},
                            {Op::claim, 1, false},
                            {Op::settleAccepted, 0},
                            {Op::ask, 0, asState(State::accepted)},
                            {Op::registerRecord, 0, 0}}},
                      Race{"an answer is remembered for its time, then forgotten",
                           {{Op::registerRecord, 0, 1},
                            {Op::claim, 0, true},
                            {Op::wait, 0, 100'000},
                            {Op::ask, 0, asState(State::claimed)},
                            {Op::settleAccepted, 0},
                            {Op::wait, 0, rememberedAnswerMilliseconds - 1},
                            {Op::ask, 0, asState(State::accepted)},
                            {Op::wait, 0, 1},
                            {Op::ask, 0, asState(State::unknown)}}},
                      Race{"a held record is remembered however long it waits, withdrawn or not",
                           {{Op::registerRecord, 0, 1},
                            {Op::wait, 0, 1'000'000},
                            {Op::ask, 0, asState(State::queued)},
                            {Op::withdraw, 0, asState(State::withdrawn)},
                            {Op::wait, 0, 1'000'000},
                            {Op::ask, 0, asState(State::withdrawn)},
                            // Passed over, it is remembered for the time since its answer, long gone.
                            {Op::claim, 0, false},
                            {Op::ask, 0, asState(State::unknown)}}}),
    [](const ::testing::TestParamInfo<Race>& parameter) { return "Row" + std::to_string(parameter.index); });

// At most mostHeldSecondStarts records are held, withdrawn ones until the taking side passes them over;
// answers fill the rest of the table and are never forgotten early: records are refused meanwhile.
TEST(SecondStartExchange, HoldsItsBoundAndForgetsNoAnswerEarly) {
    Draws draws;
    SecondStartExchange exchange{Draw, &draws};
    const std::uint64_t now = 1;
    std::vector<std::uint32_t> held;
    for (std::size_t record = 0; record < mostHeldSecondStarts; ++record) {
        held.push_back(exchange.Register(now));
        ASSERT_NE(held.back(), 0u) << record;
    }
    EXPECT_EQ(exchange.Register(now), 0u) << "one more than the bound";
    EXPECT_EQ(exchange.Answer(held[0], SecondStartQuestion::withdraw, now), SecondStartState::withdrawn);
    EXPECT_EQ(exchange.Register(now), 0u) << "a withdrawn record is still held";
    EXPECT_FALSE(exchange.Claim(held[0], now));
    EXPECT_NE(exchange.Register(now), 0u) << "passed over, it is held no more";

    // Every held one answered but the last registered: the rest of the table fills with answers, and
    // records are refused although only one is held.
    for (std::size_t record = 1; record < held.size(); ++record) {
        ASSERT_TRUE(exchange.Claim(held[record], now));
        exchange.Settle(held[record], true, now);
    }
    std::size_t answered = 0;
    for (std::uint32_t ticket = exchange.Register(now); ticket != 0; ticket = exchange.Register(now)) {
        ASSERT_TRUE(exchange.Claim(ticket, now));
        exchange.Settle(ticket, false, now);
        ++answered;
        ASSERT_LE(answered, rememberedSecondStarts) << "the table has no end";
    }
    // Remembered: the first withdrawn one, the one held, the 63 accepted and these.
    EXPECT_EQ(answered, rememberedSecondStarts - mostHeldSecondStarts - 1);
    EXPECT_EQ(exchange.Answer(held[1], SecondStartQuestion::ask, now), SecondStartState::accepted)
        << "an answer forgotten to make room";
    EXPECT_NE(exchange.Register(now + rememberedAnswerMilliseconds), 0u) << "old answers make room";
}

// Tickets are never 0 or 1 (the record's other answers), never one the table remembers, and the
// table gives up on a generator that gives nothing else.
TEST(SecondStartExchange, DrawsTicketsTheTableDoesNotHold) {
    Draws draws{.values = {0, 1, 5, 5, 0, 6}};
    SecondStartExchange exchange{Draw, &draws};
    EXPECT_EQ(exchange.Register(1), 5u);
    EXPECT_EQ(exchange.Register(1), 6u);
    exchange.Forget(5);
    EXPECT_EQ(exchange.Answer(5, SecondStartQuestion::ask, 1), SecondStartState::unknown);
    EXPECT_EQ(exchange.Answer(6, SecondStartQuestion::ask, 1), SecondStartState::queued);

    Draws stuck{.values = std::vector<std::uint32_t>(100, 9)};
    SecondStartExchange same{Draw, &stuck};
    EXPECT_EQ(same.Register(1), 9u);
    EXPECT_EQ(same.Register(1), 0u);
}

} // namespace
} // namespace jumptask
