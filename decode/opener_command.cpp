#include "opener_command.h"

#include "jumptask/protocol.h"

#include <utility>

namespace jumptask {

bool IsFullPath(TextView path) noexcept {
    if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
        return true;
    }
    const bool letter =
        path.size() >= 3 && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    return letter && path[1] == u':' && path[2] == u'\\';
}

OpenerCommand ReadOpenerCommand(const CodeUnit* commandLine, ArgumentStorage storage) noexcept {
    OpenerCommand command;
    // Argument 0, the opener itself, is passed over.
    std::size_t position = NextArgument(commandLine, 0, storage).position;
    const auto next = [&]() noexcept {
        ArgumentScan scan = NextArgument(commandLine, position, storage);
        position = scan.position;
        return std::move(scan.text);
    };
    if (View(next()) != openerAppIdOption) {
        command.fault = OpenerCommandFault::noAppIdOption;
        return command;
    }
    command.appUserModelId = next();
    if (command.appUserModelId.length == 0 || command.appUserModelId.length > longestAppUserModelId) {
        command.fault = OpenerCommandFault::badAppUserModelId;
        return command;
    }
    if (View(next()) != openerApplicationOption) {
        command.fault = OpenerCommandFault::noApplicationOption;
        return command;
    }
    command.application = next();
    if (!IsFullPath(View(command.application))) {
        command.fault = OpenerCommandFault::applicationNotAbsolute;
        return command;
    }
    if (View(next()) != openerArgumentsMarker) {
        command.fault = OpenerCommandFault::noArgumentsMarker;
        return command;
    }
    command.arguments = position;
    return command;
}

} // namespace jumptask
