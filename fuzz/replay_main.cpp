// Runs a fuzz target over saved inputs, without libFuzzer: every file named, and every file in each
// folder named. The target's own checks stop the run at the first broken property.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool Replay(const std::filesystem::path& file) {
    std::ifstream in{file, std::ios::binary};
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int count, char** arguments) {
    std::size_t replayed = 0;
    for (int i = 1; i < count; ++i) {
        const std::filesystem::path path = arguments[i];
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (const auto& entry : std::filesystem::directory_iterator{path}) {
                if (entry.is_regular_file() && entry.path().filename() != ".gitkeep") {
                    replayed += Replay(entry.path()) ? 1u : 0u;
                }
            }
        } else if (!Replay(path)) {
            return 1;
        } else {
            ++replayed;
        }
    }
    std::printf("%zu inputs replayed, every property held\n", replayed);
    return replayed > 0 ? 0 : 1;
}
