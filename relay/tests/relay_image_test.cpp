// The built program as a file: a 32-bit GUI program that needs nothing a stock Windows lacks, with
// its version resource and manifest.
#include "tests/support/launch.h"
#include "tests/support/pe_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace jumptask::testing {
namespace {

const std::wstring relayProgram = BesideThisProgram(L"jumptask-relay.exe");

class RelayImage : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<PortableExecutable> read = ReadImage(relayProgram);
        ASSERT_TRUE(read.has_value()) << "not a PE image";
        headers = *read;
    }
    PortableExecutable headers;
};

TEST_F(RelayImage, IsA32BitGuiProgram) {
    EXPECT_EQ(headers.file.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(headers.magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(headers.subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// No C runtime, no exception runtime, no std::u16string: any of them would bring a DLL or kilobytes.
TEST_F(RelayImage, ImportsOnlyKernel32AndUser32AndFitsIn8KiB) {
    EXPECT_EQ(ImportedDlls(headers), (std::set<std::string>{"KERNEL32.DLL", "USER32.DLL"}));
    std::printf("jumptask-relay.exe: %zu bytes\n", headers.bytes.size());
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
TEST_F(RelayImage, IsSafeSehCleanWithAslrAndDep) {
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

TEST(RelayResources, CarryTheProjectVersion) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(relayProgram.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(relayProgram.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), JUMPTASK_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), JUMPTASK_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), JUMPTASK_VERSION_PATCH);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    EXPECT_EQ(VersionString(relayProgram, L"ProductName"), JUMPTASK_PRODUCT_NAME);
    EXPECT_EQ(VersionString(relayProgram, L"CompanyName"), JUMPTASK_COMPANY_NAME);
    EXPECT_EQ(VersionString(relayProgram, L"FileVersion"), JUMPTASK_VERSION_TEXT);
    EXPECT_EQ(VersionString(relayProgram, L"ProductVersion"), JUMPTASK_VERSION_TEXT);
    EXPECT_EQ(VersionString(relayProgram, L"OriginalFilename"), L"jumptask-relay.exe");
}

TEST(RelayResources, EmbedAnAsInvokerManifestForWindows7To11) {
    const HMODULE module = LoadLibraryExW(relayProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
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
