// TextToInt64 against std::from_chars over the same digits, and GetArgument over long command lines.
// Google Benchmark's table goes to standard error; standard output gets Markdown tables of the figures,
// with the ratio of each pair measured in this run, for scripts/bench.
#include "decode/command_line.h"
#include "decode/integer_text.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace jumptask;

struct DigitCase {
    const char* name;
    std::u16string text; // as TextToInt64 reads it, prefix included
    std::string digits;  // as std::from_chars reads it
    int base;
};

const std::vector<DigitCase> digitCases = {
    {"decimal short", u"7", "7", 10},
    {"decimal 10 digits", u"4294967295", "4294967295", 10},
    {"decimal 19 digits", u"9223372036854775807", "9223372036854775807", 10},
    {"hexadecimal 8 digits", u"$1A2B3C4D", "1A2B3C4D", 16},
    {"hexadecimal 16 digits", u"$0123456789ABCDEF", "0123456789ABCDEF", 16},
};

// Command lines of these lengths in code units; 32767 is the longest Windows takes.
constexpr int lineLengths[] = {1024, 8192, 32767};

void ConvertWithTextToInt64(benchmark::State& state, const DigitCase& row) {
    for (auto _ : state) {
        static_cast<void>(_);
        TextView text = row.text;
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(TextToInt64(text));
    }
}

void ConvertWithFromChars(benchmark::State& state, const DigitCase& row) {
    for (auto _ : state) {
        static_cast<void>(_);
        const char* digits = row.digits.data();
        benchmark::DoNotOptimize(digits);
        std::uint64_t value = 0;
        benchmark::DoNotOptimize(std::from_chars(digits, digits + row.digits.size(), value, row.base));
        benchmark::DoNotOptimize(value);
    }
}

// "relay.exe " and a quoted argument 1 of mixed text, `units` code units in all before the U+0000.
std::u16string CommandLineOf(std::size_t units) {
    std::u16string line = u"relay.exe \"";
    const std::u16string filler = u"-JMPTASK:7$1A4 \"pieces\" of\targument ";
    while (line.size() < units - 1) {
        line += filler[line.size() % filler.size()] == u'"' ? u'x' : filler[line.size() % filler.size()];
    }
    return line + u'"';
}

void ExtractArgumentOne(benchmark::State& state) {
    const std::u16string line = CommandLineOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        static_cast<void>(_);
        const ArgumentText argument = GetArgument(line.c_str(), 1);
        benchmark::DoNotOptimize(argument.units.get());
    }
    state.counters["per code unit"] = benchmark::Counter(
        static_cast<double>(line.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The console table (on standard error, as it goes), then on standard output the figures as Markdown
// tables: each pair of converters and their ratio, and GetArgument per line length.
class MarkdownReporter : public benchmark::ConsoleReporter {
public:
    MarkdownReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
                const auto perUnit = run.counters.find("per code unit");
                if (perUnit != run.counters.end()) {
                    perCodeUnit[run.benchmark_name()] = perUnit->second.value * 1e9;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("| text | TextToInt64 | std::from_chars | ratio |\n| --- | ---: | ---: | ---: |\n");
        for (const DigitCase& row : digitCases) {
            const double ours = nanoseconds[std::string{"TextToInt64/"} + row.name];
            const double theirs = nanoseconds[std::string{"from_chars/"} + row.name];
            if (theirs > 0) {
                std::printf("| %s | %.2f ns | %.2f ns | %.2f |\n", row.name, ours, theirs, ours / theirs);
            }
        }
        std::printf("\n| command line | time | per code unit |\n| --- | ---: | ---: |\n");
        for (const int units : lineLengths) {
            const std::string name = "GetArgument/" + std::to_string(units);
            std::printf("| %d code units | %.2f µs | %.2f ns |\n", units, nanoseconds[name] / 1000, perCodeUnit[name]);
        }
    }

private:
    std::map<std::string, double> nanoseconds;
    std::map<std::string, double> perCodeUnit;
};

} // namespace

int main(int count, char** arguments) {
    for (const DigitCase& row : digitCases) {
        benchmark::RegisterBenchmark((std::string{"TextToInt64/"} + row.name).c_str(), ConvertWithTextToInt64, row);
        benchmark::RegisterBenchmark((std::string{"from_chars/"} + row.name).c_str(), ConvertWithFromChars, row);
    }
    auto* lines = benchmark::RegisterBenchmark("GetArgument", ExtractArgumentOne);
    for (const int units : lineLengths) {
        lines->Arg(units);
    }

    benchmark::Initialize(&count, arguments);
    MarkdownReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
