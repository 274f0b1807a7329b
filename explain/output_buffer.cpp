#include "output_buffer.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace jumptask {

BlockOutput::BlockOutput(std::FILE* output, LineEnds lineEnds) noexcept
    : stream{output}, crBeforeLf{lineEnds == LineEnds::crLf} {
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#endif
    // The blocks are this buffer's: the stream passes each on in one piece.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    setp(block, block + sizeof block);
}

BlockOutput::~BlockOutput() {
    WriteBlock();
}

bool BlockOutput::WriteBlock() noexcept {
    const auto length = static_cast<std::size_t>(pptr() - pbase());
    std::size_t filled = 0;
    for (std::size_t index = 0; index < length; ++index) {
        if (crBeforeLf && block[index] == '\n') {
            translated[filled++] = '\r';
        }
        translated[filled++] = block[index];
    }
    setp(block, block + sizeof block);
    return std::fwrite(translated, 1, filled, stream) == filled && std::fflush(stream) == 0;
}

BlockOutput::int_type BlockOutput::overflow(int_type next) {
    if (traits_type::eq_int_type(next, traits_type::eof())) {
        return WriteBlock() ? traits_type::not_eof(next) : traits_type::eof();
    }
    // A full block goes out first: the character has no room in it, and the bytes past its end are
    // the translation's.
    if (pptr() == epptr() && !WriteBlock()) {
        return traits_type::eof();
    }
    *pptr() = traits_type::to_char_type(next);
    pbump(1);
    return next;
}

int BlockOutput::sync() {
    return WriteBlock() ? 0 : -1;
}

} // namespace jumptask
