// jumptask-explain: says what the relay makes of an argument or a command line, step by step.
#include "explain_command.h"
#include "output_buffer.h"
#include "platform/upper_case.h"
#include "text_encoding.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include "live_window.h"

#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The reports go out in blocks, wherever standard output goes.
int Explain(const std::vector<std::u16string>& texts,
            jumptask::WindowInspector inspect,
            jumptask::FileTypeReader readFileType) {
    jumptask::BlockOutput block{stdout};
    std::ostream output{&block};
    const int status =
        jumptask::RunExplain(texts, std::cin, output, std::cerr, jumptask::PlatformUpperCase, inspect, readFileType);
    output.flush();
    return status;
}

} // namespace

#ifdef _WIN32
// Windows gives the arguments as UTF-16 already.
int wmain(int count, wchar_t** arguments) {
    // Standard input as bytes: in text mode the C runtime would end the input at the first 0x1A and
    // drop the CRs, and controls are what --stdin is for.
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<std::u16string> texts;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = arguments[i];
        texts.emplace_back(argument.begin(), argument.end());
    }
    return Explain(texts, jumptask::InspectWindow, jumptask::ReadFileType);
}
#else
int main(int count, char** arguments) {
    std::vector<std::u16string> texts;
    for (int i = 1; i < count; ++i) {
        texts.push_back(jumptask::Utf16FromUtf8(arguments[i]));
    }
    return Explain(texts, jumptask::NoWindowInspection, jumptask::NoFileTypeReading);
}
#endif
