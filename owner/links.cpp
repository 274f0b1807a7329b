// One link of the dry run made into a shell object.
#include "links.h"
#include "failure.h"

#include <objbase.h>
#include <propsys.h>

namespace jumptask {
namespace {

// The two properties a link sets, spelled out here so that no library of property keys is needed.
constexpr PROPERTYKEY titleKey = {{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}}, 2};
constexpr PROPERTYKEY separatorKey = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}},
                                      6}; // PKEY_AppUserModel_IsDestListSeparator

} // namespace

Failure MakeShellLink(const JumpLink& link, OpenProperties openProperties, ComPointer<IShellLinkW>& made) noexcept {
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(made.put()));
    if (FAILED(result)) {
        return Fail(Step::createLink, result);
    }
    IShellLinkW& shellLink = *made.get();
    if (!link.separator) {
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
    PROPVARIANT value{};
    Step step = Step::setTitle;
    if (link.separator) {
        value.vt = VT_BOOL;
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
    result = properties->Commit();
    if (FAILED(result)) {
        return Fail(Step::commitProperties, result);
    }
    return {};
}

} // namespace jumptask
