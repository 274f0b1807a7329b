#pragma once

#include <windows.h>

namespace jumptask::testing {

// Points this program's import of `function` from `dll` at `replacement`, so that every call the
// program's own code (the project's libraries linked in) makes through its import table reaches the
// replacement; gives the address the import held before, or null when the program does not import
// it. Put the old address back with the same call.
void* ReplaceImport(const char* dll, const char* function, void* replacement);

// The same for the imports of the module `importer` (a DLL this program has loaded, such as the C
// runtime's msvcrt.dll, whose own calls to the platform go through its import table).
void* ReplaceImport(HMODULE importer, const char* dll, const char* function, void* replacement);

// The same, typed: ReplaceImport(dll, name, &Recording) gives the platform's function back.
template <typename Function> Function ReplaceImport(const char* dll, const char* function, Function replacement) {
    return reinterpret_cast<Function>(ReplaceImport(dll, function, reinterpret_cast<void*>(replacement)));
}
template <typename Function>
Function ReplaceImport(HMODULE importer, const char* dll, const char* function, Function replacement) {
    return reinterpret_cast<Function>(ReplaceImport(importer, dll, function, reinterpret_cast<void*>(replacement)));
}

} // namespace jumptask::testing
