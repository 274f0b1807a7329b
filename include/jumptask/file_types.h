#pragma once

// A file type registered for the current user, as the shell needs it for the Recent and Frequent
// categories and for file items (JumpItem::filePath): under HKEY_CURRENT_USER\Software\Classes, no
// administrator needed. Windows only. Every function is noexcept; failure is a value.
//
// What is written, for the extension ".ext" and the ProgID "Vendor.App.ext":
//   .ext                                  (default) = Vendor.App.ext
//   .ext\OpenWithProgids                  Vendor.App.ext = (REG_NONE, empty)
//   Vendor.App.ext                        (default) = the type's name
//   Vendor.App.ext                        AppUserModelID = the application's ID (when one is given)
//   Vendor.App.ext\shell\open\command     (default) = "<application>" "%1"
// or, through the opener (throughOpener):
//   Vendor.App.ext\shell\open\command     (default) =
//       "<opener>" --app-id "<AppUserModelID>" --application "<application>" -- "%1"
// The AppUserModelID value is what ties the type to an application that runs with an explicit ID
// (SetCurrentProcessExplicitAppUserModelID): without it the shell files the type's Recent items under
// no application's list, and AppendCategory refuses file items with 0x80040F03.
//
// Through the opener, a file of the type opened while the application runs (from Explorer, a file item
// or a Recent item of the Jump List) reaches the running instance's second-start callback without a
// second start of the application: the opener, a program of a few KiB, hands it over as the
// application's own second start would (HandOverStartup), argument 0 the application. When no instance
// runs, or it declines or does not answer in time, the opener starts the application itself with the
// same arguments and working directory; it never starts any program but the one registered here.

#include "jumptask/result.h"

#include <cstddef>
#include <string>

namespace jumptask {

struct FileTypeRegistration {
    // The extension with its dot (".proj"): at most 64 characters, no '\', no space.
    const wchar_t* extension = nullptr;
    // The ProgID: at most 39 characters, no '\', not beginning with a dot (Vendor.Application.Type).
    const wchar_t* progId = nullptr;
    // What the shell calls the type ("Example project"); may be an indirect string ("@app.exe,-301").
    const wchar_t* typeName = nullptr;
    // Optional (none when null): the AppUserModelID the application runs and publishes its list with,
    // at most 128 characters.
    const wchar_t* appUserModelId = nullptr;
    // Default: the process's executable. It must exist.
    const wchar_t* applicationPath = nullptr;
    // Take the extension over when its default value names another ProgID; otherwise that is refused.
    bool takeOver = false;
    // Open the type's files through the opener (above). It needs the AppUserModelID, which then must
    // hold no quote and no '%', and full paths of the application and the opener without a '%' (the
    // shell would take it for one of its own substitutions).
    bool throughOpener = false;
    // Default: jumptask-opener.exe beside the application (where jumptask_ship_opener puts it). It must
    // exist when registering; unregistering only compares the command with it.
    const wchar_t* openerPath = nullptr;
};

struct [[nodiscard]] FileTypeResult {
    Failure failure;
    // The values written (registering) or removed (unregistering): 0 when all was as it should be.
    std::size_t changed = 0;
    // Refused at foreignFileType: the ProgID the extension names now.
    std::wstring otherProgId;
};

// Writes the registration, value by value, leaving alone what is already as it should be (a second
// run changes nothing). When the extension's default value names another ProgID, it refuses
// (Step::foreignFileType, HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS), otherProgId) and writes nothing,
// unless takeOver is set. Tells the shell when anything changed (SHChangeNotify, SHCNE_ASSOCCHANGED).
// Steps: checkRegistration (E_INVALIDARG for a field as above), checkApplicationPath, locateApplication,
// checkOpenerPath (through the opener: a path that does not exist, or E_INVALIDARG for one that is not
// full or holds a '%'; checkApplicationPath likewise for the application), openClasses, readRegistry,
// writeRegistry, foreignFileType; a registry error as HRESULT_FROM_WIN32.
FileTypeResult RegisterFileType(const FileTypeRegistration& registration) noexcept;

// Removes exactly what RegisterFileType wrote for this registration: each value only when it holds what
// registering writes (so another application's extension and keys stay), and then each key it made
// when nothing else is left in it. Tells the shell when anything changed. Steps as for registering,
// and deleteRegistry.
FileTypeResult UnregisterFileType(const FileTypeRegistration& registration) noexcept;

} // namespace jumptask
