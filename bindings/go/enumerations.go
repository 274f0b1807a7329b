// The numbers of include/jumptask/enumerations.h and jumptask.h, row for row; the consumer test holds
// each step's name, and each result's, to the DLL's own.

package jumptask

// The result codes of the C interface (jumptask_result).
const (
	ResultOK              Result = 0  // no error
	ResultNullPointer     Result = 1  // a required pointer was null
	ResultBadVersion      Result = 2  // a record's version is not one this DLL knows
	ResultInvalidArgument Result = 3  // a value the function does not take
	ResultTextTooLong     Result = 4  // a text longer than JUMPTASK_LONGEST_TEXT
	ResultBufferTooSmall  Result = 5  // the text did not fit in the buffer
	ResultNotATask        Result = 6  // the message is not the relay's
	ResultFailed          Result = 7  // a step failed: the error record names it and its HRESULT
	ResultOutOfMemory     Result = 8  // out of memory
	ResultNoneWaiting     Result = 9  // no item came in the time given
	ResultClosed          Result = 10 // the receiver is closed and every item was taken
)

// The steps an operation can fail at (Error.Step).
const (
	StepNone                 Step = 0   // none
	StepLocateApplication    Step = 1   // GetModuleFileNameW
	StepCheckApplicationPath Step = 2   // the application's path
	StepCheckRelayPath       Step = 3   // the relay's path
	StepCheckWindow          Step = 4   // the list's window
	StepCheckCategory        Step = 5   // the category
	StepFormatArgument       Step = 6   // the item's task number
	StepCreateList           Step = 7   // CoCreateInstance(CLSID_DestinationList)
	StepSetAppID             Step = 8   // SetAppID
	StepBeginList            Step = 9   // BeginList
	StepReadRemoved          Step = 10  // the removed destinations
	StepCreateCollection     Step = 11  // CoCreateInstance(CLSID_EnumerableObjectCollection)
	StepCreateLink           Step = 12  // CoCreateInstance(CLSID_ShellLink)
	StepSetPath              Step = 13  // SetPath
	StepSetArguments         Step = 14  // SetArguments
	StepSetWorkingDirectory  Step = 15  // SetWorkingDirectory
	StepSetDescription       Step = 16  // SetDescription
	StepSetIcon              Step = 17  // SetIconLocation
	StepOpenProperties       Step = 18  // IPropertyStore
	StepSetTitle             Step = 19  // SetValue(PKEY_Title)
	StepSetSeparator         Step = 20  // SetValue(PKEY_AppUserModel_IsDestListSeparator)
	StepCommitProperties     Step = 21  // IPropertyStore::Commit
	StepAddToCollection      Step = 22  // AddObject
	StepAppendCategory       Step = 23  // AppendCategory
	StepAppendKnownCategory  Step = 24  // AppendKnownCategory
	StepAddUserTasks         Step = 25  // AddUserTasks
	StepCommitList           Step = 26  // CommitList
	StepDeleteList           Step = 27  // DeleteList
	StepCheckList            Step = 28  // the list's size
	StepAllowMessages        Step = 29  // ChangeWindowMessageFilterEx
	StepCheckFile            Step = 30  // the file's path
	StepFileInTasks          Step = 31  // a file in the Tasks
	StepCreateShellItem      Step = 32  // SHCreateItemFromParsingName
	StepCheckOptions         Step = 40  // the receiver's options
	StepAlreadyInProcess     Step = 41  // a receiver of this process
	StepCreateSessionWindow  Step = 42  // CreateWindowExW (the session window)
	StepStartThread          Step = 43  // CreateThread (the receiver's window)
	StepWrongThread          Step = 44  // the thread that made the receiver
	StepWindowLost           Step = 45  // the receiver's windows
	StepApplicationStalled   Step = 46  // the application's message loop
	StepQueueStalled         Step = 47  // the application's takes from the receiver's queue
	StepCreateDeliveryWindow Step = 48  // CreateWindowExW (the delivery window)
	StepWaitForPublication   Step = 49  // the publication in progress
	StepReadCommandLine      Step = 60  // CommandLineToArgvW
	StepReadStartupTask      Step = 61  // the start's --jump-task
	StepHandOver             Step = 62  // the hand-over to the running instance
	StepMarkInstance         Step = 63  // CreateMutexW (the instance mark)
	StepCheckArguments       Step = 80  // the call's arguments
	StepAddToRecent          Step = 90  // SHAddToRecentDocs
	StepCreateDestinations   Step = 91  // CoCreateInstance(CLSID_ApplicationDestinations)
	StepRemoveDestinations   Step = 92  // RemoveAllDestinations
	StepParsePath            Step = 93  // SHParseDisplayName
	StepCheckRegistration    Step = 100 // the file type's registration
	StepOpenClasses          Step = 101 // RegOpenKeyExW (the classes key)
	StepReadRegistry         Step = 102 // RegQueryValueExW
	StepWriteRegistry        Step = 103 // RegCreateKeyExW / RegSetValueExW
	StepDeleteRegistry       Step = 104 // RegDeleteValueW / RegDeleteKeyW
	StepForeignFileType      Step = 105 // another application's file type
)

// The step names the DLL gives, for the consumer test.
var stepNames = map[Step]string{
	StepNone:                 "none",
	StepLocateApplication:    "GetModuleFileNameW",
	StepCheckApplicationPath: "the application's path",
	StepCheckRelayPath:       "the relay's path",
	StepCheckWindow:          "the list's window",
	StepCheckCategory:        "the category",
	StepFormatArgument:       "the item's task number",
	StepCreateList:           "CoCreateInstance(CLSID_DestinationList)",
	StepSetAppID:             "SetAppID",
	StepBeginList:            "BeginList",
	StepReadRemoved:          "the removed destinations",
	StepCreateCollection:     "CoCreateInstance(CLSID_EnumerableObjectCollection)",
	StepCreateLink:           "CoCreateInstance(CLSID_ShellLink)",
	StepSetPath:              "SetPath",
	StepSetArguments:         "SetArguments",
	StepSetWorkingDirectory:  "SetWorkingDirectory",
	StepSetDescription:       "SetDescription",
	StepSetIcon:              "SetIconLocation",
	StepOpenProperties:       "IPropertyStore",
	StepSetTitle:             "SetValue(PKEY_Title)",
	StepSetSeparator:         "SetValue(PKEY_AppUserModel_IsDestListSeparator)",
	StepCommitProperties:     "IPropertyStore::Commit",
	StepAddToCollection:      "AddObject",
	StepAppendCategory:       "AppendCategory",
	StepAppendKnownCategory:  "AppendKnownCategory",
	StepAddUserTasks:         "AddUserTasks",
	StepCommitList:           "CommitList",
	StepDeleteList:           "DeleteList",
	StepCheckList:            "the list's size",
	StepAllowMessages:        "ChangeWindowMessageFilterEx",
	StepCheckFile:            "the file's path",
	StepFileInTasks:          "a file in the Tasks",
	StepCreateShellItem:      "SHCreateItemFromParsingName",
	StepCheckOptions:         "the receiver's options",
	StepAlreadyInProcess:     "a receiver of this process",
	StepCreateSessionWindow:  "CreateWindowExW (the session window)",
	StepStartThread:          "CreateThread (the receiver's window)",
	StepWrongThread:          "the thread that made the receiver",
	StepWindowLost:           "the receiver's windows",
	StepApplicationStalled:   "the application's message loop",
	StepQueueStalled:         "the application's takes from the receiver's queue",
	StepCreateDeliveryWindow: "CreateWindowExW (the delivery window)",
	StepWaitForPublication:   "the publication in progress",
	StepReadCommandLine:      "CommandLineToArgvW",
	StepReadStartupTask:      "the start's --jump-task",
	StepHandOver:             "the hand-over to the running instance",
	StepMarkInstance:         "CreateMutexW (the instance mark)",
	StepCheckArguments:       "the call's arguments",
	StepAddToRecent:          "SHAddToRecentDocs",
	StepCreateDestinations:   "CoCreateInstance(CLSID_ApplicationDestinations)",
	StepRemoveDestinations:   "RemoveAllDestinations",
	StepParsePath:            "SHParseDisplayName",
	StepCheckRegistration:    "the file type's registration",
	StepOpenClasses:          "RegOpenKeyExW (the classes key)",
	StepReadRegistry:         "RegQueryValueExW",
	StepWriteRegistry:        "RegCreateKeyExW / RegSetValueExW",
	StepDeleteRegistry:       "RegDeleteValueW / RegDeleteKeyW",
	StepForeignFileType:      "another application's file type",
}

// What closing a receiver did with the list.
const (
	HandOverNotClosed             HandOver = 0 // not closed
	HandOverToAnotherInstance     HandOver = 1 // another instance republishes its own list
	HandOverApplicationForm       HandOver = 2 // the application form was published
	HandOverNothingToPublish      HandOver = 3 // nothing to publish
	HandOverApplicationFormFailed HandOver = 4 // the application form could not be published
)

// What a start should do.
const (
	StartupRun           StartupAction = 0 // run
	StartupRunTask       StartupAction = 1 // run the task
	StartupHandedOver    StartupAction = 2 // handed over: end this process
	StartupMalformedTask StartupAction = 3 // the task is malformed
)

// What is wrong with a malformed --jump-task.
const (
	FaultNone         StartupFault = 0 // none
	FaultSeveralTasks StartupFault = 1 // several --jump-task arguments
	FaultNotANumber   StartupFault = 2 // the value is not a number
	FaultOutOfRange   StartupFault = 3 // the number is out of range (0 to 4294967294)
	FaultValueForm    StartupFault = 4 // a form of the value it does not take (only --jump-task=N, N in plain decimal)
)

// The shell's own categories a list may place.
const (
	KnownNone     Known = 0 // custom
	KnownRecent   Known = 1 // Recent
	KnownFrequent Known = 2 // Frequent
)

// What a Jump List's items start.
const (
	FormRelay       Form = 0 // relay
	FormApplication Form = 1 // application
)

// The result names the DLL gives, for the consumer test.
var resultNames = map[Result]string{
	ResultOK:              "no error",
	ResultNullPointer:     "a required pointer was null",
	ResultBadVersion:      "a record's version is not one this DLL knows",
	ResultInvalidArgument: "a value the function does not take",
	ResultTextTooLong:     "a text longer than JUMPTASK_LONGEST_TEXT",
	ResultBufferTooSmall:  "the text did not fit in the buffer",
	ResultNotATask:        "the message is not the relay's",
	ResultFailed:          "a step failed: the error record names it and its HRESULT",
	ResultOutOfMemory:     "out of memory",
	ResultNoneWaiting:     "no item came in the time given",
	ResultClosed:          "the receiver is closed and every item was taken",
}
