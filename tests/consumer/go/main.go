// A Go program on jumptask-owner.dll, as any language binds a C library: the DLL loaded by name, its
// functions called through syscall, the callback made by syscall.NewCallback, the records laid out by
// hand as the header's table of layouts gives them. It checks its records against that table and its
// functions against the DLL's export list, formats an argument, makes a receiver, gets a task from the
// relay beside it, publishes a Jump List (Wine's destination list gives a named failure), tries some
// bad input, and calls every other export once.
//
// Built with CGO_ENABLED=0 for GOOS=windows, GOARCH=386 or amd64. Run as
//
//	go_consumer.exe NAME@BYTES...
//
// with every line of c_interface/exports.txt as an argument (the export's name and the bytes its
// arguments take on x86's stack). Exit status 0 when all went as it should, 1 otherwise, 2 for
// arguments it does not take.
package main

import (
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"runtime"
	"strconv"
	"strings"
	"syscall"
	"unsafe"
)

// The receiver's callbacks run from the message loop of the thread that made it: this one, for good.
func init() { runtime.LockOSThread() }

// A function of the DLL with the number of arguments this program passes it: every argument of the
// interface is 32-bit or pointer-sized, 4 bytes on x86's stack, so that the export list's bytes
// say how many there must be (a wrong number breaks __stdcall's stack silently).
type function struct {
	name      string
	arguments int
	proc      *syscall.LazyProc
}

var (
	dll      = syscall.NewLazyDLL("jumptask-owner.dll")
	declared []*function
)

func declare(name string, arguments int) *function {
	made := &function{name: name, arguments: arguments, proc: dll.NewProc(name)}
	declared = append(declared, made)
	return made
}

// Calls the function with exactly its arguments; any other number is this program's own fault and
// ends it. The raw return register: each caller keeps the bits of the declared return type.
//
//go:uintptrescapes
func (callee *function) call(arguments ...uintptr) uintptr {
	if len(arguments) != callee.arguments {
		fmt.Printf("go consumer: %s called with %d arguments, declared with %d\n", callee.name, len(arguments),
			callee.arguments)
		os.Exit(1)
	}
	result, _, _ := callee.proc.Call(arguments...)
	return result
}

var (
	version                 = declare("jumptask_version", 0)
	resultName              = declare("jumptask_result_name", 1)
	stepName                = declare("jumptask_step_name", 1)
	errorMessage            = declare("jumptask_error_message", 5)
	errorInit               = declare("jumptask_error_init", 2)
	formatArgument          = declare("jumptask_format_argument", 6)
	formatStartupArgument   = declare("jumptask_format_startup_argument", 5)
	message                 = declare("jumptask_message", 0)
	readTask                = declare("jumptask_read_task", 5)
	allowMessages           = declare("jumptask_allow_messages", 2)
	listInit                = declare("jumptask_list_init", 2)
	publicationInit         = declare("jumptask_publication_init", 2)
	publishList             = declare("jumptask_publish_list", 5)
	deleteList              = declare("jumptask_delete_list", 2)
	receiverOptionsInit     = declare("jumptask_receiver_options_init", 2)
	receiverCreate          = declare("jumptask_receiver_create", 3)
	receiverWindow          = declare("jumptask_receiver_window", 1)
	statusInit              = declare("jumptask_status_init", 2)
	receiverStatus          = declare("jumptask_receiver_status", 3)
	receiverLastPublication = declare("jumptask_receiver_last_publication", 3)
	closeResultInit         = declare("jumptask_close_result_init", 2)
	receiverClose           = declare("jumptask_receiver_close", 3)
	receiverDestroy         = declare("jumptask_receiver_destroy", 1)
	runMessageLoop          = declare("jumptask_run_message_loop", 0)
	stopMessageLoop         = declare("jumptask_stop_message_loop", 3)
	readStartupTask         = declare("jumptask_read_startup_task", 5)
	startupInit             = declare("jumptask_startup_init", 2)
	handOverStartupTask     = declare("jumptask_hand_over_startup_task", 5)
	instanceRelease         = declare("jumptask_instance_release", 1)
)

// The numbers of <jumptask/jumptask.h> and the tables of <jumptask/enumerations.h> this program uses.
const (
	interfaceVersion = 1
	recordVersion    = 1 // every record's version in interface version 1

	resultOK              = 0
	resultNullPointer     = 1
	resultBadVersion      = 2
	resultInvalidArgument = 3
	resultBufferTooSmall  = 5
	resultNotATask        = 6
	resultFailed          = 7

	stepNone           = 0
	stepCheckRelayPath = 3
	stepSetAppID       = 8
	stepBeginList      = 9
	stepDeleteList     = 27
	stepCheckArguments = 80

	formRelay        = 0
	knownNone        = 0
	knownRecent      = 1
	itemSeparator    = 0x2
	handOverFailed   = 4 // JUMPTASK_HAND_OVER_APPLICATION_FORM_FAILED
	deliveryCallback = 1 // JUMPTASK_DELIVERY_CALLBACK
	startupTaskKind  = 1 // JUMPTASK_STARTUP_TASK_GIVEN
	startupNoFault   = 0
	startupRunTask   = 1

	errorPathCapacity = 260
	noPlace           = ^uintptr(0) // JUMPTASK_NO_PLACE

	eNotImpl      = -2147467263 // E_NOTIMPL, 0x80004001
	ePointer      = -2147467261 // E_POINTER, 0x80004003
	eInvalidArg   = -2147024809 // E_INVALIDARG, 0x80070057
	badVersion    = -2147023590 // HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH), 0x8007051A
	smallBuffer   = -2147024774 // HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), 0x8007007A
	wmCopyData    = 0x004A
	noTaskNumber  = 4294967295
	receivedTask  = 31337
	callbackValue = 42
)

// The records of jumptask.h, field for field; checkLayouts holds them to the header's table.
type errorRecord struct {
	version    uint32
	result     int32
	step       uint32
	hresult    int32
	category   uintptr
	item       uintptr
	pathLength uintptr
	path       [errorPathCapacity]uint16
}

type item struct {
	title                *uint16
	description          *uint16
	taskNumber           uint32
	applicationArguments *uint16
	workingDirectory     *uint16
	iconPath             *uint16
	iconIndex            int32
	flags                uint32
	filePath             *uint16
}

type category struct {
	title     *uint16
	items     *item
	itemCount uintptr
	known     uint32
}

type list struct {
	version         uint32
	tasks           *item
	taskCount       uintptr
	categories      *category
	categoryCount   uintptr
	appUserModelID  *uint16
	relayPath       *uint16
	applicationPath *uint16
}

type itemPlace struct {
	category uintptr
	item     uintptr
}

type leftOut struct {
	category uintptr
	reason   uint32
	item     uintptr
}

type publication struct {
	version         uint32
	slots           uint32
	removed         *itemPlace
	removedCapacity uintptr
	removedCount    uintptr
	leftOut         *leftOut
	leftOutCapacity uintptr
	leftOutCount    uintptr
}

type receiverOptions struct {
	version              uint32
	appUserModelID       *uint16
	list                 *list
	delivery             uint32
	taskCallback         uintptr
	publicationCallback  uintptr
	secondStartCallback  uintptr
	context              uintptr
	queued               uint32
	handOverMilliseconds uint32
}

type status struct {
	version                uint32
	publication            *errorRecord
	waitingTasks           uint32
	oldestWaitMilliseconds uint32
}

type closeResult struct {
	version      uint32
	handOver     uint32
	otherProcess uint32
	publication  *publication
}

type startup struct {
	version              uint32
	action               uint32
	taskNumber           uint32
	fault                uint32
	otherInstanceRunning uint32
	otherProcess         uint32
	mark                 uintptr
	secondStartOutcome   uint32
}

// COPYDATASTRUCT, the relay's message, for reading one as a window procedure would.
type copyData struct {
	data    uintptr
	size    uint32
	pointer uintptr
}

// JUMPTASK_LAYOUTS of jumptask.h, its numbers as it gives them: a record's size (no field), or a
// field's offset, on x86 and on x64.
var layouts = []struct {
	record, field string
	got           uintptr
	x86, x64      uintptr
}{
	{"jumptask_error", "", unsafe.Sizeof(errorRecord{}), 548, 560},
	{"jumptask_error", "version", unsafe.Offsetof(errorRecord{}.version), 0, 0},
	{"jumptask_error", "result", unsafe.Offsetof(errorRecord{}.result), 4, 4},
	{"jumptask_error", "step", unsafe.Offsetof(errorRecord{}.step), 8, 8},
	{"jumptask_error", "hresult", unsafe.Offsetof(errorRecord{}.hresult), 12, 12},
	{"jumptask_error", "category", unsafe.Offsetof(errorRecord{}.category), 16, 16},
	{"jumptask_error", "item", unsafe.Offsetof(errorRecord{}.item), 20, 24},
	{"jumptask_error", "path_length", unsafe.Offsetof(errorRecord{}.pathLength), 24, 32},
	{"jumptask_error", "path", unsafe.Offsetof(errorRecord{}.path), 28, 40},
	{"jumptask_item", "", unsafe.Sizeof(item{}), 36, 64},
	{"jumptask_item", "title", unsafe.Offsetof(item{}.title), 0, 0},
	{"jumptask_item", "description", unsafe.Offsetof(item{}.description), 4, 8},
	{"jumptask_item", "task_number", unsafe.Offsetof(item{}.taskNumber), 8, 16},
	{"jumptask_item", "application_arguments", unsafe.Offsetof(item{}.applicationArguments), 12, 24},
	{"jumptask_item", "working_directory", unsafe.Offsetof(item{}.workingDirectory), 16, 32},
	{"jumptask_item", "icon_path", unsafe.Offsetof(item{}.iconPath), 20, 40},
	{"jumptask_item", "icon_index", unsafe.Offsetof(item{}.iconIndex), 24, 48},
	{"jumptask_item", "flags", unsafe.Offsetof(item{}.flags), 28, 52},
	{"jumptask_item", "file_path", unsafe.Offsetof(item{}.filePath), 32, 56},
	{"jumptask_category", "", unsafe.Sizeof(category{}), 16, 32},
	{"jumptask_category", "title", unsafe.Offsetof(category{}.title), 0, 0},
	{"jumptask_category", "items", unsafe.Offsetof(category{}.items), 4, 8},
	{"jumptask_category", "item_count", unsafe.Offsetof(category{}.itemCount), 8, 16},
	{"jumptask_category", "known", unsafe.Offsetof(category{}.known), 12, 24},
	{"jumptask_list", "", unsafe.Sizeof(list{}), 32, 64},
	{"jumptask_list", "version", unsafe.Offsetof(list{}.version), 0, 0},
	{"jumptask_list", "tasks", unsafe.Offsetof(list{}.tasks), 4, 8},
	{"jumptask_list", "task_count", unsafe.Offsetof(list{}.taskCount), 8, 16},
	{"jumptask_list", "categories", unsafe.Offsetof(list{}.categories), 12, 24},
	{"jumptask_list", "category_count", unsafe.Offsetof(list{}.categoryCount), 16, 32},
	{"jumptask_list", "app_user_model_id", unsafe.Offsetof(list{}.appUserModelID), 20, 40},
	{"jumptask_list", "relay_path", unsafe.Offsetof(list{}.relayPath), 24, 48},
	{"jumptask_list", "application_path", unsafe.Offsetof(list{}.applicationPath), 28, 56},
	{"jumptask_item_place", "", unsafe.Sizeof(itemPlace{}), 8, 16},
	{"jumptask_item_place", "category", unsafe.Offsetof(itemPlace{}.category), 0, 0},
	{"jumptask_item_place", "item", unsafe.Offsetof(itemPlace{}.item), 4, 8},
	{"jumptask_left_out", "", unsafe.Sizeof(leftOut{}), 12, 24},
	{"jumptask_left_out", "category", unsafe.Offsetof(leftOut{}.category), 0, 0},
	{"jumptask_left_out", "reason", unsafe.Offsetof(leftOut{}.reason), 4, 8},
	{"jumptask_left_out", "item", unsafe.Offsetof(leftOut{}.item), 8, 16},
	{"jumptask_publication", "", unsafe.Sizeof(publication{}), 32, 56},
	{"jumptask_publication", "version", unsafe.Offsetof(publication{}.version), 0, 0},
	{"jumptask_publication", "slots", unsafe.Offsetof(publication{}.slots), 4, 4},
	{"jumptask_publication", "removed", unsafe.Offsetof(publication{}.removed), 8, 8},
	{"jumptask_publication", "removed_capacity", unsafe.Offsetof(publication{}.removedCapacity), 12, 16},
	{"jumptask_publication", "removed_count", unsafe.Offsetof(publication{}.removedCount), 16, 24},
	{"jumptask_publication", "left_out", unsafe.Offsetof(publication{}.leftOut), 20, 32},
	{"jumptask_publication", "left_out_capacity", unsafe.Offsetof(publication{}.leftOutCapacity), 24, 40},
	{"jumptask_publication", "left_out_count", unsafe.Offsetof(publication{}.leftOutCount), 28, 48},
	{"jumptask_receiver_options", "", unsafe.Sizeof(receiverOptions{}), 40, 72},
	{"jumptask_receiver_options", "version", unsafe.Offsetof(receiverOptions{}.version), 0, 0},
	{"jumptask_receiver_options", "app_user_model_id", unsafe.Offsetof(receiverOptions{}.appUserModelID), 4, 8},
	{"jumptask_receiver_options", "list", unsafe.Offsetof(receiverOptions{}.list), 8, 16},
	{"jumptask_receiver_options", "delivery", unsafe.Offsetof(receiverOptions{}.delivery), 12, 24},
	{"jumptask_receiver_options", "task_callback", unsafe.Offsetof(receiverOptions{}.taskCallback), 16, 32},
	{"jumptask_receiver_options", "publication_callback", unsafe.Offsetof(receiverOptions{}.publicationCallback), 20, 40},
	{"jumptask_receiver_options", "second_start_callback", unsafe.Offsetof(receiverOptions{}.secondStartCallback), 24, 48},
	{"jumptask_receiver_options", "context", unsafe.Offsetof(receiverOptions{}.context), 28, 56},
	{"jumptask_receiver_options", "queued", unsafe.Offsetof(receiverOptions{}.queued), 32, 64},
	{"jumptask_receiver_options", "hand_over_milliseconds", unsafe.Offsetof(receiverOptions{}.handOverMilliseconds), 36, 68},
	{"jumptask_status", "", unsafe.Sizeof(status{}), 16, 24},
	{"jumptask_status", "version", unsafe.Offsetof(status{}.version), 0, 0},
	{"jumptask_status", "publication", unsafe.Offsetof(status{}.publication), 4, 8},
	{"jumptask_status", "waiting_tasks", unsafe.Offsetof(status{}.waitingTasks), 8, 16},
	{"jumptask_status", "oldest_wait_milliseconds", unsafe.Offsetof(status{}.oldestWaitMilliseconds), 12, 20},
	{"jumptask_close_result", "", unsafe.Sizeof(closeResult{}), 16, 24},
	{"jumptask_close_result", "version", unsafe.Offsetof(closeResult{}.version), 0, 0},
	{"jumptask_close_result", "hand_over", unsafe.Offsetof(closeResult{}.handOver), 4, 4},
	{"jumptask_close_result", "other_process", unsafe.Offsetof(closeResult{}.otherProcess), 8, 8},
	{"jumptask_close_result", "publication", unsafe.Offsetof(closeResult{}.publication), 12, 16},
	{"jumptask_startup", "", unsafe.Sizeof(startup{}), 32, 40},
	{"jumptask_startup", "version", unsafe.Offsetof(startup{}.version), 0, 0},
	{"jumptask_startup", "action", unsafe.Offsetof(startup{}.action), 4, 4},
	{"jumptask_startup", "task_number", unsafe.Offsetof(startup{}.taskNumber), 8, 8},
	{"jumptask_startup", "fault", unsafe.Offsetof(startup{}.fault), 12, 12},
	{"jumptask_startup", "other_instance_running", unsafe.Offsetof(startup{}.otherInstanceRunning), 16, 16},
	{"jumptask_startup", "other_process", unsafe.Offsetof(startup{}.otherProcess), 20, 20},
	{"jumptask_startup", "mark", unsafe.Offsetof(startup{}.mark), 24, 24},
	{"jumptask_startup", "second_start_outcome", unsafe.Offsetof(startup{}.secondStartOutcome), 28, 32},
}

var failures = 0

func check(good bool, format string, values ...interface{}) {
	if !good {
		failures++
		fmt.Printf("go consumer: FAILED: "+format+"\n", values...)
	}
}

// Every record as large as the table says on this architecture, every field where it says.
func checkLayouts() {
	for _, row := range layouts {
		want := row.x64
		if runtime.GOARCH == "386" {
			want = row.x86
		}
		if row.field == "" {
			check(row.got == want, "%s takes %d bytes in Go, %d in the header's table (%s)", row.record, row.got, want,
				runtime.GOARCH)
		} else {
			check(row.got == want, "%s.%s is at %d in Go, at %d in the header's table (%s)", row.record, row.field,
				row.got, want, runtime.GOARCH)
		}
	}
}

// The export list's "name@bytes" arguments: every function this program declares is listed, with as
// many arguments as its bytes say, and every listed name is an export of the DLL.
func checkExports(arguments []string) {
	listed := map[string]int{}
	for _, argument := range arguments {
		at := strings.LastIndexByte(argument, '@')
		bytes, problem := strconv.Atoi(argument[at+1:])
		if at <= 0 || problem != nil || bytes < 0 || bytes%4 != 0 {
			fmt.Printf("go consumer: not an export NAME@BYTES: %q\n", argument)
			os.Exit(2)
		}
		listed[argument[:at]] = bytes / 4
	}
	if len(listed) == 0 {
		fmt.Println("go consumer: usage: go_consumer.exe NAME@BYTES... (the lines of c_interface/exports.txt)")
		os.Exit(2)
	}
	for _, each := range declared {
		count, found := listed[each.name]
		check(found, "%s is called here but is not in the export list", each.name)
		check(!found || count == each.arguments, "%s is declared with %d arguments here, %d in the export list",
			each.name, each.arguments, count)
	}
	for name := range listed {
		check(dll.NewProc(name).Find() == nil, "the DLL does not export %s", name)
	}
}

func text(value string) *uint16 {
	converted, _ := syscall.UTF16PtrFromString(value)
	return converted
}

// A static C string of the DLL's, from the pointer its function gave in a register.
func cString(address uintptr) string {
	if address == 0 {
		return ""
	}
	start := *(*unsafe.Pointer)(unsafe.Pointer(&address)) // memory the DLL owns, never Go's
	var bytes []byte
	for index := 0; *(*byte)(unsafe.Add(start, index)) != 0; index++ {
		bytes = append(bytes, *(*byte)(unsafe.Add(start, index)))
	}
	return string(bytes)
}

// The error record, for a failure message: the result and the step by name, the HRESULT, the place
// and the path where they apply.
func describe(failure *errorRecord) string {
	line := fmt.Sprintf("%d %q at step %d %q, 0x%08X", failure.result,
		cString(resultName.call(uintptr(failure.result))), failure.step,
		cString(stepName.call(uintptr(failure.step))), uint32(failure.hresult))
	if failure.category != noPlace || failure.item != noPlace {
		line += fmt.Sprintf(", category %d item %d", int(failure.category), int(failure.item))
	}
	if failure.pathLength != 0 {
		line += fmt.Sprintf(", path %q", syscall.UTF16ToString(failure.path[:]))
	}
	return line
}

// A call's result, and its error record written with the same result, the step and HRESULT wanted.
func expect(what string, result uintptr, failure *errorRecord, want int32, step uint32, hresult int32) {
	got := int32(result)
	check(got == want && failure.result == got && failure.step == step && failure.hresult == hresult,
		"%s gave %d (%d %q at step %d %q, 0x%08X wanted); the error record says %s", what, got, want,
		cString(resultName.call(uintptr(want))), step, cString(stepName.call(uintptr(step))), uint32(hresult),
		describe(failure))
}

// A text of the DLL's, into a buffer of this program's.
func give(capacity int, call func(buffer, capacity, length uintptr) uintptr) (string, int32, uintptr) {
	buffer := make([]uint16, capacity+1)
	length := new(uintptr) // on the heap, as the buffer is: neither moves during the call
	result := int32(call(uintptr(unsafe.Pointer(&buffer[0])), uintptr(capacity), uintptr(unsafe.Pointer(length))))
	return syscall.UTF16ToString(buffer[:capacity]), result, *length
}

func format(task uint32, window uintptr, capacity int, failure *errorRecord) (string, int32, uintptr) {
	return give(capacity, func(buffer, capacity, length uintptr) uintptr {
		return formatArgument.call(uintptr(task), window, buffer, capacity, length, uintptr(unsafe.Pointer(failure)))
	})
}

var received struct {
	context, task uintptr
	calls         int
}

func main() {
	if problem := dll.Load(); problem != nil {
		fmt.Println("go consumer: no jumptask-owner.dll:", problem)
		os.Exit(1)
	}
	checkExports(os.Args[1:])
	checkLayouts()
	number := uint32(version.call())
	check(number == interfaceVersion, "version %d", number)
	if failures > 0 {
		os.Exit(1) // no call with records that do not fit
	}

	// The error record's _init over garbage, and its refusals.
	failure := &errorRecord{result: -1, step: 99, hresult: -1, category: 5, item: 5, pathLength: 5}
	failure.path[0] = 'x'
	result := int32(errorInit.call(uintptr(unsafe.Pointer(failure)), recordVersion))
	check(result == resultOK && *failure == errorRecord{version: recordVersion, category: noPlace, item: noPlace},
		"jumptask_error_init gave %d and %+v", result, *failure)
	check(int32(errorInit.call(uintptr(unsafe.Pointer(failure)), 99)) == resultBadVersion,
		"an error record of version 99 was set")
	check(int32(errorInit.call(0, recordVersion)) == resultNullPointer, "no error record was set")

	// The arguments, into this program's buffers.
	argument, result, length := format(7, 0x1A4, 32, failure)
	check(result == resultOK && argument == "-JMPTASK:7$1A4" && length == 14, "format gave %d %q %d", result, argument,
		length)
	expect("formatting", uintptr(result), failure, resultOK, stepNone, 0)
	argument, result, length = format(7, 0x1A4, 14, failure)
	check(argument == "" && length == 14, "a buffer too small got %q, length %d", argument, length)
	expect("formatting into 14 code units", uintptr(result), failure, resultBufferTooSmall, stepCheckArguments,
		smallBuffer)
	_, result, _ = format(noTaskNumber, 0x1A4, 32, failure)
	expect("formatting the no-task number", uintptr(result), failure, resultInvalidArgument, stepCheckArguments,
		eInvalidArg)
	argument, result, _ = give(32, func(buffer, capacity, length uintptr) uintptr {
		return formatStartupArgument.call(42, buffer, capacity, length, uintptr(unsafe.Pointer(failure)))
	})
	check(result == resultOK && argument == "--jump-task=42", "the startup argument gave %d %q", result, argument)

	// The relay's message, read as a window procedure would read it.
	relayMessage := uint32(message.call())
	check(relayMessage >= 0xC000, "the relay's message is %d", relayMessage)
	var task uint32
	record := copyData{data: 9}
	result = int32(readTask.call(wmCopyData, uintptr(relayMessage), uintptr(unsafe.Pointer(&record)),
		uintptr(unsafe.Pointer(&task)), uintptr(unsafe.Pointer(failure))))
	check(result == resultOK && task == 9, "reading the relay's message gave %d, task %d", result, task)
	result = int32(readTask.call(wmCopyData, 0, uintptr(unsafe.Pointer(&record)), uintptr(unsafe.Pointer(&task)),
		uintptr(unsafe.Pointer(failure))))
	expect("reading another WM_COPYDATA", uintptr(result), failure, resultNotATask, stepNone, 1 /* S_FALSE */)

	here, _ := os.Executable()
	relayPath := filepath.Join(filepath.Dir(here), "jumptask-relay.exe")
	missingRelay := filepath.Join(filepath.Dir(here), "no-such-relay.exe")

	// A receiver whose list names a relay that is not there: it receives all the same, and its status
	// fails with the refused path. Its callback stops the message loop below.
	callback := syscall.NewCallback(func(task, context uintptr) uintptr {
		received.context, received.task = context, task
		received.calls++
		stopMessageLoop.call(0, 0, 0)
		return 0
	})
	receiverTasks := []item{{title: text("Go task"), taskNumber: 3}}
	receiverList := list{}
	check(int32(listInit.call(uintptr(unsafe.Pointer(&receiverList)), recordVersion)) == resultOK,
		"jumptask_list_init failed")
	receiverList.tasks, receiverList.taskCount, receiverList.relayPath = &receiverTasks[0], 1, text(missingRelay)
	options := receiverOptions{version: 99, context: 99, handOverMilliseconds: 99}
	result = int32(receiverOptionsInit.call(uintptr(unsafe.Pointer(&options)), recordVersion))
	check(result == resultOK && options == receiverOptions{version: recordVersion},
		"jumptask_receiver_options_init gave %d and %+v", result, options)
	options.appUserModelID, options.list = text("JumpTaskRelay.Test.Go"), &receiverList
	options.delivery, options.taskCallback, options.context = deliveryCallback, callback, callbackValue
	var receiver uintptr
	result = int32(receiverCreate.call(uintptr(unsafe.Pointer(&options)), uintptr(unsafe.Pointer(&receiver)),
		uintptr(unsafe.Pointer(failure))))
	if result != resultOK {
		fmt.Println("go consumer: the receiver did not start:", describe(failure))
		os.Exit(1)
	}
	window := receiverWindow.call(receiver)
	result = int32(allowMessages.call(window, uintptr(unsafe.Pointer(failure))))
	expect("letting the relay's message through", uintptr(result), failure, resultOK, stepNone, 0)
	argument, result, _ = format(receivedTask, window, 32, failure)
	check(result == resultOK, "format for the receiver: %s", describe(failure))

	relay := exec.Command(relayPath, argument)
	if problem := relay.Start(); problem != nil {
		fmt.Println("go consumer: could not start the relay:", problem)
		os.Exit(1)
	}
	exitCode := int32(runMessageLoop.call())
	relay.Wait()
	check(exitCode == 0 && received.calls == 1 && received.task == receivedTask && received.context == callbackValue,
		"the loop ended with %d, the callback got %d calls, task %d, context %d", exitCode, received.calls,
		received.task, received.context)
	fmt.Printf("go consumer: received task %d through the relay\n", received.task)

	state := status{version: 99, waitingTasks: 99}
	result = int32(statusInit.call(uintptr(unsafe.Pointer(&state)), recordVersion))
	check(result == resultOK && state == status{version: recordVersion},
		"jumptask_status_init gave %d and %+v", result, state)
	lastPublication := errorRecord{version: recordVersion}
	state.publication = &lastPublication
	result = int32(receiverStatus.call(receiver, uintptr(unsafe.Pointer(&state)), uintptr(unsafe.Pointer(failure))))
	expect("the receiver's status", uintptr(result), failure, resultFailed, stepCheckRelayPath, failure.hresult)
	publishedPath := syscall.UTF16ToString(lastPublication.path[:])
	check(lastPublication.result == resultFailed && lastPublication.step == stepCheckRelayPath &&
		publishedPath == missingRelay &&
		int(lastPublication.pathLength) == len(syscall.StringToUTF16(missingRelay))-1 &&
		state.waitingTasks == 0, "the status says %s, %d waiting", describe(&lastPublication), state.waitingTasks)
	last := publication{}
	check(int32(publicationInit.call(uintptr(unsafe.Pointer(&last)), recordVersion)) == resultOK,
		"jumptask_publication_init failed")
	result = int32(receiverLastPublication.call(receiver, uintptr(unsafe.Pointer(&last)),
		uintptr(unsafe.Pointer(failure))))
	expect("the receiver's last publication", uintptr(result), failure, resultFailed, stepCheckRelayPath,
		failure.hresult)
	check(syscall.UTF16ToString(failure.path[:]) == missingRelay, "the last publication names %s", describe(failure))

	// A Jump List in the relay form, for the receiver's window: Tasks with a separator, a custom
	// category and the shell's Recent, with room for what the user removed.
	tasks := []item{{title: text("Go task"), description: text("From Go"), taskNumber: 3}, {flags: itemSeparator},
		{title: text("Another"), taskNumber: 4, iconIndex: 1}}
	projects := []item{{title: text("Go project"), taskNumber: receivedTask}}
	categories := []category{{title: text("Go projects"), items: &projects[0], itemCount: 1, known: knownNone},
		{known: knownRecent}}
	described := list{}
	listInit.call(uintptr(unsafe.Pointer(&described)), recordVersion)
	described.tasks, described.taskCount = &tasks[0], uintptr(len(tasks))
	described.categories, described.categoryCount = &categories[0], uintptr(len(categories))
	described.appUserModelID, described.relayPath = text("JumpTaskRelay.Test.Go"), text(relayPath)
	var removed [4]itemPlace
	var left [4]leftOut
	published := publication{}
	publicationInit.call(uintptr(unsafe.Pointer(&published)), recordVersion)
	published.removed, published.removedCapacity = &removed[0], uintptr(len(removed))
	published.leftOut, published.leftOutCapacity = &left[0], uintptr(len(left))
	result = int32(publishList.call(uintptr(unsafe.Pointer(&described)), formRelay, window,
		uintptr(unsafe.Pointer(&published)), uintptr(unsafe.Pointer(failure))))
	check(result == resultFailed && failure.result == result &&
		(failure.step == stepSetAppID || failure.step == stepBeginList) &&
		failure.hresult == eNotImpl && failure.category == noPlace && failure.item == noPlace, "publishing gave %d: %s",
		result, describe(failure))
	words, _, _ := give(256, func(buffer, capacity, length uintptr) uintptr {
		return errorMessage.call(uintptr(failure.hresult), buffer, capacity, length, 0)
	})
	fmt.Printf("go consumer: publishing failed at %s: 0x%08X %s (Wine has no Jump List)\n",
		cString(stepName.call(uintptr(failure.step))), uint32(failure.hresult), words)

	// Bad input: each refused before anything is done, as the error record says.
	laterList, laterResult, noRoom, unknownKnown := described, published, published, described
	laterList.version = 99
	laterResult.version = 99
	noRoom.removed = nil
	oddCategories := []category{{known: 7}}
	unknownKnown.categories, unknownKnown.categoryCount = &oddCategories[0], 1
	for _, row := range []struct {
		what        string
		list        *list
		form        uintptr
		publication *publication
		want        int32
		hresult     int32
	}{
		{"no list", nil, formRelay, &published, resultNullPointer, ePointer},
		{"a list of version 99", &laterList, formRelay, &published, resultBadVersion, badVersion},
		{"a publication record of version 99", &described, formRelay, &laterResult, resultBadVersion, badVersion},
		{"room for removed items without a place", &described, formRelay, &noRoom, resultNullPointer, ePointer},
		{"an unknown form", &described, 7, &published, resultInvalidArgument, eInvalidArg},
		{"an unknown known category", &unknownKnown, formRelay, &published, resultInvalidArgument, eInvalidArg},
	} {
		result = int32(publishList.call(uintptr(unsafe.Pointer(row.list)), row.form, window,
			uintptr(unsafe.Pointer(row.publication)), uintptr(unsafe.Pointer(failure))))
		expect("publishing "+row.what, uintptr(result), failure, row.want, stepCheckArguments, row.hresult)
	}
	result = int32(deleteList.call(uintptr(unsafe.Pointer(text("JumpTaskRelay.Test.Go"))),
		uintptr(unsafe.Pointer(failure))))
	expect("deleting the list", uintptr(result), failure, resultFailed, stepDeleteList, failure.hresult)

	// Closing: the list's application form is published (and fails as Wine's does).
	closed := closeResult{version: 99, handOver: 99}
	result = int32(closeResultInit.call(uintptr(unsafe.Pointer(&closed)), recordVersion))
	check(result == resultOK && closed == closeResult{version: recordVersion},
		"jumptask_close_result_init gave %d and %+v",
		result, closed)
	closingPublication := publication{}
	publicationInit.call(uintptr(unsafe.Pointer(&closingPublication)), recordVersion)
	closed.publication = &closingPublication
	result = int32(receiverClose.call(receiver, uintptr(unsafe.Pointer(&closed)), uintptr(unsafe.Pointer(failure))))
	check(result == resultFailed && failure.result == result && closed.handOver == handOverFailed &&
		failure.hresult == eNotImpl,
		"closing gave %d, hand-over %d: %s", result, closed.handOver, describe(failure))
	receiverDestroy.call(receiver)

	// A start with a task, and no other instance: this process runs it.
	var kind, fault uint32 = 99, 99
	task = 99
	result = int32(readStartupTask.call(uintptr(unsafe.Pointer(text("app.exe --jump-task=12"))),
		uintptr(unsafe.Pointer(&kind)),
		uintptr(unsafe.Pointer(&task)), uintptr(unsafe.Pointer(&fault)), uintptr(unsafe.Pointer(failure))))
	check(result == resultOK && kind == startupTaskKind && task == 12 && fault == startupNoFault,
		"reading a start's task gave %d, kind %d, task %d, fault %d", result, kind, task, fault)
	start := startup{version: 99, action: 99}
	result = int32(startupInit.call(uintptr(unsafe.Pointer(&start)), recordVersion))
	check(result == resultOK && start == startup{version: recordVersion}, "jumptask_startup_init gave %d and %+v",
		result, start)
	result = int32(handOverStartupTask.call(uintptr(unsafe.Pointer(text("JumpTaskRelay.Test.GoStart"))),
		uintptr(unsafe.Pointer(text("app.exe --jump-task=8"))), 0, uintptr(unsafe.Pointer(&start)),
		uintptr(unsafe.Pointer(failure))))
	check(result == resultOK && start.action == startupRunTask && start.taskNumber == 8 && start.mark != 0,
		"the start gave %d, action %d, task %d: %s", result, start.action, start.taskNumber, describe(failure))
	instanceRelease.call(start.mark)

	if failures > 0 {
		os.Exit(1)
	}
	fmt.Printf("go consumer: ok (%s)\n", runtime.GOARCH)
}
