// One link of the dry run made into a shell object.
#include "links.h"
#include "failure.h"

#include <objbase.h>
#include <propsys.h>

namespace jumptask {

// Builds the link in stages and stops at the first call that fails; an empty Failure means that
// all of them succeeded. The object is put into `made` at the start, so after a later failure it
// holds an unfinished link and the caller must go by the returned value.
Failure MakeShellLink(const JumpLink& link,
                      CreateLink createLink,
                      OpenProperties openProperties,
                      ComPointer<IShellLinkW>& made) noexcept {
    HRESULT result = createLink(made.put());
    if (FAILED(result)) {
        return Fail(Step::createLink, result);
    }
    IShellLinkW& shellLink = *made.get();
    if (!link.separator) {
        // Each row ties a setter to the step reported if it fails. Path, arguments and icon are
        // set even when empty; an empty working directory or description is skipped. The lambdas
        // capture nothing, which lets them convert to plain function pointers.
        const struct {
            bool wanted;
            Step step;
            HRESULT (*set)(IShellLinkW&, const JumpLink&);
        } fields[] = {
            {true,
             Step::setPath,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetPath(from.path.c_str());
             }},
            {true,
             Step::setArguments,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetArguments(from.arguments.c_str());
             }},
            {!link.workingDirectory.empty(),
             Step::setWorkingDirectory,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetWorkingDirectory(from.workingDirectory.c_str());
             }},
            {!link.description.empty(),
             Step::setDescription,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetDescription(from.description.c_str());
             }},
            {true,
             Step::setIcon,
             [](IShellLinkW& to, const JumpLink& from) {
                 return to.SetIconLocation(from.iconPath.c_str(), from.iconIndex);
             }},
        };
        for (const auto& field : fields) {
            if (field.wanted) {
                result = field.set(shellLink, link);
                if (FAILED(result)) {
                    return Fail(field.step, result);
                }
            }
        }
    }

    ComPointer<IPropertyStore> properties;
    result = openProperties(&shellLink, properties.put());
    if (FAILED(result)) {
        return Fail(Step::openProperties, result);
    }
    // This value is never cleared: for a title it borrows the link's string, which
    // PropVariantClear would wrongly try to free.
    PROPVARIANT value{};
    Step step = Step::setTitle;
    if (link.separator) {
        value.vt = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so a plain C++ true would not be the same value.
        value.boolVal = VARIANT_TRUE;
        step = Step::setSeparator;
        result = properties->SetValue(separatorKey, value);
    } else {
        // The store copies the text; the link's stays the link's.
        value.vt = VT_LPWSTR;
        value.pwszVal = const_cast<wchar_t*>(link.title.c_str());
        result = properties->SetValue(titleKey, value);
    }
    if (FAILED(result)) {
        return Fail(step, result);
    }
    // SetValue alone does not finish the change; the store has to be committed for the property to
    // be saved to the link.
    result = properties->Commit();
    if (FAILED(result)) {
        return Fail(Step::commitProperties, result);
    }
    return {};
}

} // namespace jumptask
