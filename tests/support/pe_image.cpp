/*
 * Takes a PE file apart from its raw bytes, without having Windows load it. ReadImage checks the
 * signatures and copies the headers and section table into a PortableExecutable; the import and
 * export readers then work on that object, turning each relative address into a file offset
 * through the sections. A record that would run past the end of the file comes back as nothing.
 * VersionString stands apart and asks the platform's version functions.
 */
#include "pe_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

namespace jumptask::testing {
namespace {

template <typename Record> std::optional<Record> RecordAt(const std::vector<unsigned char>& bytes, std::size_t offset) {
    if (offset + sizeof(Record) > bytes.size()) {
        return std::nullopt;
    }
    // Copied rather than pointed at, since a record may lie at an offset that does not suit its
    // alignment.
    Record record;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return record;
}

// Maps an address in the loaded image to its place in the file. With a section at address 0x1000
// whose data starts at 0x400, 0x1010 gives 0x410. Addresses past a section's raw data have no
// bytes in the file and give nothing, as does one below the first section, such as the 0 of an
// absent directory.
std::optional<std::size_t> FileOffset(const PortableExecutable& image, DWORD relativeAddress) {
    for (const IMAGE_SECTION_HEADER& section : image.sections) {
        if (relativeAddress >= section.VirtualAddress &&
            relativeAddress < section.VirtualAddress + section.SizeOfRawData) {
            return section.PointerToRawData + (relativeAddress - section.VirtualAddress);
        }
    }
    return std::nullopt;
}

std::string TextAt(const PortableExecutable& image, DWORD relativeAddress, bool upperCase) {
    std::string text;
    for (std::optional<std::size_t> at = FileOffset(image, relativeAddress);
         at && *at < image.bytes.size() && image.bytes[*at] != 0;
         ++*at) {
        const auto letter = static_cast<char>(image.bytes[*at]);
        // toupper is defined only for unsigned char values and EOF, hence the cast for bytes above
        // 0x7F.
        text += upperCase ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) : letter;
    }
    return text;
}

// A template because the 32-bit and 64-bit headers share these field names but not their layout.
template <typename Optional> void ReadOptional(PortableExecutable& image, const Optional& optional) {
    image.magic = optional.Magic;
    image.subsystem = optional.Subsystem;
    image.dllCharacteristics = optional.DllCharacteristics;
    image.entryPoint = optional.AddressOfEntryPoint;
    image.directories.assign(optional.DataDirectory, optional.DataDirectory + IMAGE_NUMBEROF_DIRECTORY_ENTRIES);
}

} // namespace

std::optional<PortableExecutable> ReadImage(const std::wstring& path) {
    std::ifstream in{path.c_str(), std::ios::binary};
    PortableExecutable image;
    image.bytes.assign(std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{});
    // A file that could not be opened has left no bytes, so it fails here like one that is too
    // short.
    const auto dos = RecordAt<IMAGE_DOS_HEADER>(image.bytes, 0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) {
        return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(dos->e_lfanew);
    const auto signature = RecordAt<DWORD>(image.bytes, at);
    const auto file = RecordAt<IMAGE_FILE_HEADER>(image.bytes, at + sizeof(DWORD));
    if (!signature || *signature != IMAGE_NT_SIGNATURE || !file) {
        return std::nullopt;
    }
    image.file = *file;
    const std::size_t optionalAt = at + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    // The magic is read on its own first because it decides which header layout applies. If it is
    // missing, the empty optional equals neither constant and the last branch rejects the file.
    const auto magic = RecordAt<WORD>(image.bytes, optionalAt);
    if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        const auto optional = RecordAt<IMAGE_OPTIONAL_HEADER32>(image.bytes, optionalAt);
        if (!optional) {
            return std::nullopt;
        }
        ReadOptional(image, *optional);
    } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        const auto optional = RecordAt<IMAGE_OPTIONAL_HEADER64>(image.bytes, optionalAt);
        if (!optional) {
            return std::nullopt;
        }
        ReadOptional(image, *optional);
    } else {
        return std::nullopt;
    }
    // The section table follows the optional header at the size the file itself states. With
    // e_lfanew 0x80 the optional header is at 0x98, and a stated size of 0xF0 puts the sections at
    // 0x188.
    const std::size_t sectionsAt = optionalAt + file->SizeOfOptionalHeader;
    for (unsigned index = 0; index < file->NumberOfSections; ++index) {
        const auto section =
            RecordAt<IMAGE_SECTION_HEADER>(image.bytes, sectionsAt + index * sizeof(IMAGE_SECTION_HEADER));
        if (!section) {
            return std::nullopt;
        }
        image.sections.push_back(*section);
    }
    return image;
}

std::set<std::string> ImportedDlls(const PortableExecutable& image) {
    std::set<std::string> names;
    const IMAGE_DATA_DIRECTORY& imports = image.directories.at(IMAGE_DIRECTORY_ENTRY_IMPORT);
    for (std::optional<std::size_t> at = FileOffset(image, imports.VirtualAddress); at;
         at = *at + sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const auto descriptor = RecordAt<IMAGE_IMPORT_DESCRIPTOR>(image.bytes, *at);
        // A descriptor without a name ends the table, which carries no count of its own.
        if (!descriptor || descriptor->Name == 0) {
            break;
        }
        names.insert(TextAt(image, descriptor->Name, true));
    }
    return names;
}

std::set<std::string> ExportedNames(const PortableExecutable& image) {
    std::set<std::string> names;
    const IMAGE_DATA_DIRECTORY& exports = image.directories.at(IMAGE_DIRECTORY_ENTRY_EXPORT);
    const std::optional<std::size_t> at = FileOffset(image, exports.VirtualAddress);
    const auto directory = at ? RecordAt<IMAGE_EXPORT_DIRECTORY>(image.bytes, *at) : std::nullopt;
    if (!directory) {
        return names;
    }
    // This table holds the relative addresses of the names, four bytes each. Functions exported by
    // ordinal alone have no entry in it.
    const std::optional<std::size_t> table = FileOffset(image, directory->AddressOfNames);
    for (DWORD index = 0; table && index < directory->NumberOfNames; ++index) {
        const auto name = RecordAt<DWORD>(image.bytes, *table + index * sizeof(DWORD));
        if (name) {
            names.insert(TextAt(image, *name, false));
        }
    }
    return names;
}

std::wstring VersionString(const std::wstring& path, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return L"";
    }
    std::vector<unsigned char> block(size);
    if (GetFileVersionInfoW(path.c_str(), 0, size, block.data()) == FALSE) {
        return L"";
    }
    const std::wstring query = std::wstring{L"\\StringFileInfo\\040904B0\\"} + name;
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), query.c_str(), &value, &length) == FALSE || length == 0) {
        return L"";
    }
    // The value points into `block`, so the text is copied into the returned string before the
    // block is freed.
    return static_cast<const wchar_t*>(value);
}

} // namespace jumptask::testing
