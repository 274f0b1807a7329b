// The receiver's table of second-start tickets. Every function takes the one lock for its whole work,
// which is what makes claim and withdraw one race.
#include "second_start_exchange.h"

namespace jumptask {
namespace {

// Keeps a fixed table in which a ticket goes from queued to claimed and then accepted or declined,
// or from queued to withdrawn or closing. Register fills an entry, Claim and Answer compete for a
// queued one, Settle ends a claimed one, and Close answers those still queued. Entries are not
// swept by a timer: Remembered decides from the caller's time whether one still counts, and
// Register reuses those that do not.
bool Answered(SecondStartState state) noexcept {
    return state == SecondStartState::accepted || state == SecondStartState::declined ||
           state == SecondStartState::withdrawn || state == SecondStartState::closing;
}

// Draws of a ticket before Register gives up: a generator that keeps giving remembered values is broken.
constexpr int ticketDraws = 32;

} // namespace

// Held and unanswered tickets are remembered for as long as they are; answers for a time.
bool SecondStartExchange::Remembered(const Entry& entry, std::uint64_t now) const noexcept {
    // An answer given at 1000 is still remembered at 30999 and gone at 31000, unless its record is
    // still held.
    return entry.ticket != 0 &&
           (entry.held || !Answered(entry.state) || now - entry.answeredAt < rememberedAnswerMilliseconds);
}

SecondStartExchange::Entry* SecondStartExchange::Find(std::uint32_t ticket, std::uint64_t now) noexcept {
    if (ticket == 0) {
        return nullptr;
    }
    for (Entry& entry : entries) {
        if (entry.ticket == ticket && Remembered(entry, now)) {
            return &entry;
        }
    }
    return nullptr;
}

std::uint32_t SecondStartExchange::Register(std::uint64_t now) noexcept {
    const std::lock_guard guard{lock};
    if (closed) {
        return 0;
    }
    std::size_t held = 0;
    Entry* free = nullptr;
    for (Entry& entry : entries) {
        if (!Remembered(entry, now)) {
            // The first reusable entry is kept, but the walk goes on because the held entries must
            // be counted over the whole table.
            free = free != nullptr ? free : &entry;
        } else if (entry.held) {
            ++held;
        }
    }
    if (free == nullptr || held >= mostHeldSecondStarts) {
        return 0;
    }
    for (int draw = 0; draw < ticketDraws; ++draw) {
        const std::uint32_t ticket = random(randomContext);
        // The two reserved values are not handed out as tickets, since a start would read them as
        // a refusal or a closing; a remembered one would make two records share an answer.
        if (ticket == secondStartRefused || ticket == secondStartClosing || Find(ticket, now) != nullptr) {
            continue;
        }
        *free = {.ticket = ticket, .state = SecondStartState::queued, .held = true};
        return ticket;
    }
    return 0;
}

void SecondStartExchange::Forget(std::uint32_t ticket) noexcept {
    const std::lock_guard guard{lock};
    for (Entry& entry : entries) {
        if (entry.ticket == ticket) {
            entry = {};
        }
    }
}

SecondStartState
SecondStartExchange::Answer(std::uint32_t ticket, SecondStartQuestion question, std::uint64_t now) noexcept {
    const std::lock_guard guard{lock};
    Entry* entry = Find(ticket, now);
    if (entry == nullptr) {
        return SecondStartState::unknown;
    }
    // A repeated withdraw finds the state already changed and leaves answeredAt alone, so asking
    // again does not prolong the memory of the answer.
    if (question == SecondStartQuestion::withdraw && entry->state == SecondStartState::queued) {
        entry->state = SecondStartState::withdrawn;
        entry->answeredAt = now;
    }
    return entry->state;
}

bool SecondStartExchange::Claim(std::uint32_t ticket, std::uint64_t now) noexcept {
    const std::lock_guard guard{lock};
    Entry* entry = Find(ticket, now);
    if (entry == nullptr) {
        return false;
    }
    // Cleared before the state is looked at, so that a withdrawn or closed record also gives back
    // its place among the held ones.
    entry->held = false;
    if (entry->state != SecondStartState::queued) {
        return false;
    }
    entry->state = SecondStartState::claimed;
    return true;
}

void SecondStartExchange::Settle(std::uint32_t ticket, bool accepted, std::uint64_t now) noexcept {
    const std::lock_guard guard{lock};
    Entry* entry = Find(ticket, now);
    if (entry != nullptr && entry->state == SecondStartState::claimed) {
        entry->state = accepted ? SecondStartState::accepted : SecondStartState::declined;
        entry->answeredAt = now;
    }
}

void SecondStartExchange::Close(std::uint64_t now) noexcept {
    const std::lock_guard guard{lock};
    closed = true;
    for (Entry& entry : entries) {
        // A claimed ticket is left as it is, because the application already has the record and
        // Settle is still to give its answer.
        if (entry.ticket != 0 && entry.state == SecondStartState::queued) {
            entry.state = SecondStartState::closing;
            entry.answeredAt = now;
        }
    }
}

} // namespace jumptask
