/*
 * Copies a jump list together with its texts, so that the caller's strings may go away afterwards.
 * Texts are stored first, and the copied items point at them.
 */
#include "list_copy.h"

namespace jumptask {

JumpListCopy::JumpListCopy(const JumpList& given) {
    for (const JumpItem& task : given.tasks) {
        tasks.push_back(Keep(task));
    }
    for (const JumpCategory& category : given.categories) {
        std::vector<JumpItem>& kept = items.emplace_back();
        for (const JumpItem& item : category.items) {
            kept.push_back(Keep(item));
        }
        // The category gets its items only after the last push_back, since a growing vector moves
        // its elements.
        categories.push_back({Keep(category.title), kept, category.known});
    }
    list.tasks = tasks;
    list.categories = categories;
    list.appUserModelId = Keep(given.appUserModelId);
    list.relayPath = Keep(given.relayPath);
    list.applicationPath = Keep(given.applicationPath);
}

const wchar_t* JumpListCopy::Keep(const wchar_t* text) {
    // Null stays null, distinct from an empty text.
    return text == nullptr ? nullptr : texts.emplace_back(text).c_str();
}

JumpItem JumpListCopy::Keep(const JumpItem& item) {
    // Copying the whole item first carries over the members that are not texts.
    JumpItem kept = item;
    kept.title = Keep(item.title);
    kept.description = Keep(item.description);
    kept.applicationArguments = Keep(item.applicationArguments);
    kept.workingDirectory = Keep(item.workingDirectory);
    kept.iconPath = Keep(item.iconPath);
    kept.filePath = Keep(item.filePath);
    return kept;
}

} // namespace jumptask
