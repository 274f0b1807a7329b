/*
 * Redirects one entry of a loaded module's import address table, so that calls made through that
 * entry reach another function. The short overload picks the running program's own module and
 * hands on to the long one, which walks the PE headers in memory, one import descriptor per DLL,
 * and overwrites the first slot that matches. Nothing is remembered between calls: the returned
 * address is all a caller has to undo the change with.
 */
#include "imports.h"

namespace jumptask::testing {

void* ReplaceImport(const char* dll, const char* function, void* replacement) {
    return ReplaceImport(GetModuleHandleW(nullptr), dll, function, replacement);
}

void* ReplaceImport(HMODULE importer, const char* dll, const char* function, void* replacement) {
    const HMODULE module = GetModuleHandleA(dll);
    if (module == nullptr) {
        return nullptr;
    }
    // Addresses as integers: the import table holds them so. The import may point at the function
    // itself, or at the replacement of an earlier call.
    const auto platform = reinterpret_cast<ULONG_PTR>(GetProcAddress(module, function));
    if (importer == nullptr) {
        return nullptr;
    }
    auto* base = reinterpret_cast<unsigned char*>(importer);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0;
         ++descriptor) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + descriptor->Name), dll) != 0) {
            continue;
        }
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* thunk = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; thunk->u1.Function != 0; ++thunk, ++names) {
            // The name table runs parallel to the address table and keeps the names once the
            // loader has filled the slots. Without it, or for an import by ordinal, only the
            // address in the slot can show a match.
            const bool byName = descriptor->OriginalFirstThunk != 0 && !IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal);
            const bool named =
                byName && lstrcmpA(reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name,
                                   function) == 0;
            if (!named && thunk->u1.Function != platform) {
                continue;
            }
            const auto previous = reinterpret_cast<void*>(thunk->u1.Function);
            // The slot's page may be read-only, so it is made writable for the one store and then
            // given its former protection.
            DWORD protection = 0;
            VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, PAGE_READWRITE, &protection);
            thunk->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&thunk->u1.Function, sizeof thunk->u1.Function, protection, &protection);
            return previous;
        }
    }
    return nullptr;
}

} // namespace jumptask::testing
