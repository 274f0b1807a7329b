#pragma once

// The receiver's half of the second-start exchange (<jumptask/protocol.h>): the tickets it gave the
// records it holds, and the answer of each, under one lock. The receiver's thread registers records
// and answers the starts' questions; the side that takes records from the queue (the callback's thread,
// or a queue receiver's take) claims each before the application sees it and settles it after. Claim
// and withdraw are one race decided under the lock, so a record is taken over or run by its start,
// never both. Platform-free, private to the owner's library. Every function is noexcept and allocates
// nothing: the table is of fixed size.

#include "jumptask/protocol.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace jumptask {

// At most this many records are held at once (queued, or withdrawn and not yet passed over by the
// taking side), so that a flood of records cannot grow the process: each holds up to about 192 KiB.
inline constexpr std::size_t mostHeldSecondStarts = 64;
// At most this many tickets are remembered at once, held or answered. An answer is remembered this long
// after it was given, and is never forgotten sooner: while the table is full, records are refused (the
// start runs by itself) rather than an answer a start may still ask for forgotten.
inline constexpr std::size_t rememberedSecondStarts = 2 * mostHeldSecondStarts;
inline constexpr std::uint64_t rememberedAnswerMilliseconds = 30000;

class SecondStartExchange {
public:
    // Where tickets come from: any 32-bit values, drawn again when one is 0, 1 or already remembered.
    // Unpredictable ones (the system's random numbers) keep another program from guessing the ticket of
    // a start it did not make.
    using Random = std::uint32_t (*)(void* context) noexcept;
    SecondStartExchange(Random tickets, void* context) noexcept : random{tickets}, randomContext{context} {}
    SecondStartExchange(const SecondStartExchange&) = delete;
    SecondStartExchange& operator=(const SecondStartExchange&) = delete;

    // A ticket for a record the receiver now holds (queued); 0 when the exchange is closed,
    // mostHeldSecondStarts are held already, the table is full of answers younger than
    // rememberedAnswerMilliseconds, or no new ticket could be drawn. `now`, here and below, is a time in
    // milliseconds that never goes back (GetTickCount64).
    std::uint32_t Register(std::uint64_t now) noexcept;
    // Forgets a ticket just registered whose record the receiver then could not keep (and so never
    // answered with the ticket).
    void Forget(std::uint32_t ticket) noexcept;
    // A start's question: the state after it. A withdraw turns only a queued ticket withdrawn; a ticket
    // claimed, answered or not known is answered as it is.
    SecondStartState Answer(std::uint32_t ticket, SecondStartQuestion question, std::uint64_t now) noexcept;

    // The taking side, as the record leaves the queue: true when the application may have it (it was
    // queued, and is claimed now); false when it was withdrawn, closed by Close or is not known: skip
    // the record. Either way the record is no longer held.
    bool Claim(std::uint32_t ticket, std::uint64_t now) noexcept;
    // The application's answer to a claimed ticket; nothing for a ticket not claimed.
    void Settle(std::uint32_t ticket, bool accepted, std::uint64_t now) noexcept;
    // The receiver closes: every queued ticket is answered closing (its start runs by itself), and no
    // record is registered or claimed from now on. Claimed tickets are still settled, and questions answered.
    void Close(std::uint64_t now) noexcept;

private:
    struct Entry {
        std::uint32_t ticket = 0; // 0: a free entry
        SecondStartState state = SecondStartState::unknown;
        bool held = false;            // the record is in a queue
        std::uint64_t answeredAt = 0; // for accepted, declined, withdrawn and closing
    };
    bool Remembered(const Entry& entry, std::uint64_t now) const noexcept;
    Entry* Find(std::uint32_t ticket, std::uint64_t now) noexcept;

    Random random;
    void* randomContext;
    std::mutex lock;
    Entry entries[rememberedSecondStarts];
    bool closed = false;
};

} // namespace jumptask
