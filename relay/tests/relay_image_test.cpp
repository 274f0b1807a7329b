// The built program as a file: a 32-bit GUI program that needs nothing a stock Windows lacks, with
// its version resource and manifest.
#include "tests/support/launch.h"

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

std::vector<unsigned char> ReadFile(const std::wstring& path) {
    std::ifstream in{path.c_str(), std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

template <typename Record> std::optional<Record> RecordAt(const std::vector<unsigned char>& image, std::size_t offset) {
    if (offset + sizeof(Record) > image.size()) {
        return std::nullopt;
    }
    Record record;
    std::memcpy(&record, image.data() + offset, sizeof record);
    return record;
}

struct PortableExecutable {
    IMAGE_FILE_HEADER file{};
    IMAGE_OPTIONAL_HEADER32 optional{};
    std::vector<IMAGE_SECTION_HEADER> sections;
};

std::optional<PortableExecutable> ReadHeaders(const std::vector<unsigned char>& image) {
    const auto dosHeader = RecordAt<IMAGE_DOS_HEADER>(image, 0);
    if (!dosHeader || dosHeader->e_magic != IMAGE_DOS_SIGNATURE) {
        return std::nullopt;
    }
    const auto ntHeaders = RecordAt<IMAGE_NT_HEADERS32>(image, static_cast<std::size_t>(dosHeader->e_lfanew));
    if (!ntHeaders || ntHeaders->Signature != IMAGE_NT_SIGNATURE) {
        return std::nullopt;
    }
    PortableExecutable headers{ntHeaders->FileHeader, ntHeaders->OptionalHeader, {}};
    const std::size_t sectionsAt = static_cast<std::size_t>(dosHeader->e_lfanew) +
                                   offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                   ntHeaders->FileHeader.SizeOfOptionalHeader;
    for (unsigned i = 0; i < ntHeaders->FileHeader.NumberOfSections; ++i) {
        const auto section = RecordAt<IMAGE_SECTION_HEADER>(image, sectionsAt + i * sizeof(IMAGE_SECTION_HEADER));
        if (!section) {
            return std::nullopt;
        }
        headers.sections.push_back(*section);
    }
    return headers;
}

std::optional<std::size_t> FileOffset(const PortableExecutable& headers, DWORD relativeAddress) {
    for (const IMAGE_SECTION_HEADER& section : headers.sections) {
        if (relativeAddress >= section.VirtualAddress &&
            relativeAddress < section.VirtualAddress + section.SizeOfRawData) {
            return section.PointerToRawData + (relativeAddress - section.VirtualAddress);
        }
    }
    return std::nullopt;
}

// The names of the DLLs the image imports, in upper case.
std::set<std::string> ImportedDlls(const std::vector<unsigned char>& image, const PortableExecutable& headers) {
    std::set<std::string> names;
    const IMAGE_DATA_DIRECTORY& imports = headers.optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::optional<std::size_t> at = FileOffset(headers, imports.VirtualAddress);
    for (; at; at = *at + sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto descriptor = RecordAt<IMAGE_IMPORT_DESCRIPTOR>(image, *at);
        if (!descriptor || descriptor->Name == 0) {
            break;
        }
        std::string name;
        for (std::optional<std::size_t> letter = FileOffset(headers, descriptor->Name);
             letter && *letter < image.size() && image[*letter] != 0;
             ++*letter) {
            name += static_cast<char>(std::toupper(image[*letter]));
        }
        names.insert(name);
    }
    return names;
}

class RelayImage : public ::testing::Test {
protected:
    void SetUp() override {
        image = ReadFile(relayProgram);
        const std::optional<PortableExecutable> read = ReadHeaders(image);
        ASSERT_TRUE(read.has_value()) << "not a PE image";
        headers = *read;
    }
    std::vector<unsigned char> image;
    PortableExecutable headers;
};

TEST_F(RelayImage, IsA32BitGuiProgram) {
    EXPECT_EQ(headers.file.Machine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(headers.optional.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_EQ(headers.optional.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

// No C runtime, no exception runtime, no std::u16string: any of them would bring a DLL or kilobytes.
TEST_F(RelayImage, ImportsOnlyKernel32AndUser32AndFitsIn8KiB) {
    EXPECT_EQ(ImportedDlls(image, headers), (std::set<std::string>{"KERNEL32.DLL", "USER32.DLL"}));
    std::printf("jumptask-relay.exe: %zu bytes\n", image.size());
    if (!JUMPTASK_RELAY_STRIPPED) {
        GTEST_SKIP() << "a Debug build keeps its symbols and debug information; the size is that of the others";
    }
    EXPECT_LE(image.size(), 8192u) << "resources and manifest included";
}

// What a binary analyzer asks of a 32-bit image: NO_SEH (it registers no structured exception
// handler, so it needs no SafeSEH table), ASLR with the relocations it takes, DEP, and no code that
// can be written to. No TLS callbacks run before the entry point, and no link time stamp makes two
// builds differ.
TEST_F(RelayImage, IsSafeSehCleanWithAslrAndDep) {
    const WORD characteristics = headers.optional.DllCharacteristics;
    EXPECT_NE(characteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH, 0) << "NO_SEH";
    EXPECT_NE(characteristics & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, 0) << "DYNAMIC_BASE";
    EXPECT_NE(characteristics & IMAGE_DLLCHARACTERISTICS_NX_COMPAT, 0) << "NX_COMPAT";
    EXPECT_EQ(headers.file.Characteristics & IMAGE_FILE_RELOCS_STRIPPED, 0) << "relocations stripped";
    EXPECT_GT(headers.optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size, 0u) << "no relocations";
    EXPECT_EQ(headers.optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS].Size, 0u) << "a TLS directory";
    EXPECT_EQ(headers.file.TimeDateStamp, 0u) << "a link time stamp";

    bool entryInCode = false;
    for (const IMAGE_SECTION_HEADER& section : headers.sections) {
        const auto* letters = reinterpret_cast<const char*>(section.Name);
        const std::string name{letters, std::find(letters, letters + IMAGE_SIZEOF_SHORT_NAME, '\0')};
        const bool code = (section.Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)) != 0;
        if (code) {
            EXPECT_EQ(section.Characteristics & IMAGE_SCN_MEM_WRITE, 0u) << "writable code in " << name;
        }
        const DWORD entry = headers.optional.AddressOfEntryPoint;
        if (code && entry >= section.VirtualAddress && entry < section.VirtualAddress + section.Misc.VirtualSize) {
            entryInCode = true;
        }
    }
    EXPECT_TRUE(entryInCode) << "the entry point lies outside the code";
}

std::wstring VersionString(const std::vector<unsigned char>& block, const wchar_t* name) {
    const std::wstring path = std::wstring{L"\\StringFileInfo\\040904B0\\"} + name;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), path.c_str(), &value, &length) == FALSE || length == 0) {
        return L"";
    }
    return static_cast<const wchar_t*>(value);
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

    EXPECT_EQ(VersionString(block, L"ProductName"), L"jump-task relay");
    EXPECT_EQ(VersionString(block, L"FileVersion"), JUMPTASK_VERSION_TEXT);
    EXPECT_EQ(VersionString(block, L"ProductVersion"), JUMPTASK_VERSION_TEXT);
    EXPECT_EQ(VersionString(block, L"OriginalFilename"), L"jumptask-relay.exe");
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
