#pragma once

// A program or DLL read as a file, PE32 or PE32+: its headers, sections, imported DLLs and exported
// names, and its version resource's texts. For the tests of what ships.

#include <windows.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace jumptask::testing {

struct PortableExecutable {
    std::vector<unsigned char> bytes;
    IMAGE_FILE_HEADER file{};
    WORD magic = 0; // IMAGE_NT_OPTIONAL_HDR32_MAGIC or IMAGE_NT_OPTIONAL_HDR64_MAGIC
    WORD subsystem = 0;
    WORD dllCharacteristics = 0;
    DWORD entryPoint = 0;
    std::vector<IMAGE_DATA_DIRECTORY> directories;
    std::vector<IMAGE_SECTION_HEADER> sections;
};

// Nothing when the file is not a PE image.
std::optional<PortableExecutable> ReadImage(const std::wstring& path);

// The names of the DLLs the image imports, in upper case.
std::set<std::string> ImportedDlls(const PortableExecutable& image);

// The names the image exports.
std::set<std::string> ExportedNames(const PortableExecutable& image);

// A text of the version resource's StringFileInfo\040904B0 ("ProductName", ...); empty when none.
std::wstring VersionString(const std::wstring& path, const wchar_t* name);

} // namespace jumptask::testing
