// The shipped programs without the C runtime, the relay and the opener, as files: each a 32-bit GUI
// program that needs nothing a stock Windows lacks, at most 8 KiB, with its version resource and
// manifest. One table of programs, so that what is asked of one is asked of the other.
#include "tests/support/launch.h"
#include "tests/support/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

struct Program {
    const wchar_t* name;
};

// The program's file name, which is ASCII.
std::string NameOf(const Program& program) {
    std::string name;
    for (const wchar_t* unit = program.name; *unit != L'\0'; ++unit) {
        name += static_cast<char>(*unit);
    }
    return name;
}

std::ostream& operator<<(std::ostream& out, const Program& program) {
    return out << NameOf(program);
}

// The relay imports KERNEL32.dll and USER32.dll for its send, the opener the same two: USER32.dll to
// find the instance's window, send it the start and show a failure, KERNEL32.dll for the rest.
const Program programs[] = {{L"jumptask-relay.exe"}, {L"jumptask-opener.exe"}};

class ProgramImage : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        path = BesideThisProgram(GetParam().name);
        const std::optional<PortableExecutable> read = ReadImage(path);
        ASSERT_TRUE(read.has_value()) << "not a PE image";
        headers = *read;
    }
    std::wstring path;
    PortableExecutable headers;
};

INSTANTIATE_TEST_SUITE_P(Shipped, ProgramImage, ::testing::ValuesIn(programs));

TEST_P(ProgramImage, IsA32BitGuiProgram) {
    EXPECT_EQ(headers.file.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(headers.magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(headers.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// No C runtime, no exception runtime, no std::u16string: any of them would bring a DLL or kilobytes.
TEST_P(ProgramImage, ImportsOnlyKernel32AndUser32AndFitsIn8KiB) {
    EXPECT_EQ(ImportedDlls(headers), (std::set<std::string>{"KERNEL32.DLL", "USER32.DLL"}));
    std::printf("%s: %zu bytes\n", NameOf(GetParam()).c_str(), headers.bytes.size());
    if (!JUMPTASK_RELAY_STRIPPED) {
        GTEST_SKIP() << "a Debug build keeps its symbols and debug information; the size is that of the others";
    }
    EXPECT_LE(headers.bytes.size(), 8192u) << "resources and manifest included";
}

// What a binary analyzer asks of a 32-bit image: NO_SEH (it registers no structured exception
// handler, so it needs no SafeSEH table), ASLR with the relocations it takes, DEP, awareness of the
// terminal server (which MSVC's linker gives every program), and no code that can be written to. No
// TLS callbacks run before the entry point. The link time stamp is neither 0, which packers leave, nor
// the build's clock, which would make two builds differ: it is the one the sources fix.
TEST_P(ProgramImage, IsSafeSehCleanWithAslrAndDep) {
    const WORD characteristics = headers.dllCharacteristics;
    EXPECT_NE(characteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH, 0) << "NO_SEH";
    EXPECT_NE(characteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, 0) << "DYNAMIC_BASE";
    EXPECT_NE(characteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT, 0) << "NX_COMPAT";
    EXPECT_EQ(headers.file.Characteristics & IMAGE_FILE_RELOCS_STRIPPED, 0) << "relocations stripped";
    EXPECT_GT(headers.directories[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0u) << "no relocations";
    EXPECT_EQ(headers.directories[IMAGE_DIRECTORY_ENTRY_TLS].Size, 0u) << "a TLS directory";
    EXPECT_NE(characteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, 0) << "TERMINAL_SERVER_AWARE";
    EXPECT_EQ(headers.file.TimeDateStamp, JUMPTASK_LINK_TIME) << "not the link time stamp the sources fix";

    bool entryInCode = false;
    for (const IMAGE_SECTION_HEADER& section : headers.sections) {
        const auto* letters = reinterpret_cast<const char*>(section.Name);
        const std::string name{letters, std::find(letters, letters + IMAGE_SIZEOF_SHORT_NAME, '\0')};
        const bool code = (section.Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)) != 0;
        if (code) {
            EXPECT_EQ(section.Characteristics & IMAGE_SCN_MEM_WRITE, 0u) << "writable code in " << name;
        }
        const DWORD entry = headers.entryPoint;
        if (code && entry >= section.VirtualAddress && entry < section.VirtualAddress + section.Misc.VirtualSize) {
            entryInCode = true;
        }
    }
    EXPECT_TRUE(entryInCode) << "the entry point lies outside the code";
}

TEST_P(ProgramImage, CarriesTheProjectVersion) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), JUMPTASK_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), JUMPTASK_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), JUMPTASK_VERSION_PATCH);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    EXPECT_EQ(VersionString(path, L"ProductName"), JUMPTASK_PRODUCT_NAME);
    EXPECT_EQ(VersionString(path, L"CompanyName"), JUMPTASK_COMPANY_NAME);
    EXPECT_EQ(VersionString(path, L"FileVersion"), JUMPTASK_VERSION_TEXT);
    EXPECT_EQ(VersionString(path, L"ProductVersion"), JUMPTASK_VERSION_TEXT);
    EXPECT_EQ(VersionString(path, L"OriginalFilename"), GetParam().name);
    EXPECT_FALSE(VersionString(path, L"FileDescription").empty());
}

TEST_P(ProgramImage, EmbedsAnAsInvokerManifestForWindows7To11) {
    const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    ASSERT_NE(resource, nullptr) << "no manifest";
    const auto* text = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    const std::string manifest{text, SizeofResource(module, resource)};
    FreeLibrary(module);

    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    const char* const windows[] = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                                   "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                                   "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                                   "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
    for (const char* id : windows) {
        EXPECT_NE(manifest.find(id), std::string::npos) << "no supportedOS " << id;
    }
}

} // namespace
} // namespace jumptask::testing
