// jumptask-explain: says what the relay makes of an argument or a command line, step by step.
#include "explain_command.h"
#include "platform/upper_case.h"
#include "text_encoding.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
// Windows gives the arguments as UTF-16 already.
int wmain(int count, wchar_t** arguments) {
    std::vector<std::u16string> texts;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = arguments[i];
        texts.emplace_back(argument.begin(), argument.end());
    }
    return jumptask::RunExplain(texts, std::cin, std::cout, std::cerr, jumptask::PlatformUpperCase);
}
#else
int main(int count, char** arguments) {
    std::vector<std::u16string> texts;
    for (int i = 1; i < count; ++i) {
        texts.push_back(jumptask::Utf16FromUtf8(arguments[i]));
    }
    return jumptask::RunExplain(texts, std::cin, std::cout, std::cerr, jumptask::PlatformUpperCase);
}
#endif
