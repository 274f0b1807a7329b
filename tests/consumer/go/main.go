// A Go program on jumptask-owner.dll, as any language binds a C library: the DLL loaded by name, its
// functions called through syscall, the callback made by syscall.NewCallback. It formats an argument,
// makes a receiver, gets a task from the relay beside it, publishes a Jump List (Wine's destination
// list gives a named failure), and tries some bad input. Built with CGO_ENABLED=0 for GOOS=windows,
// GOARCH=386 or amd64; exit status 0 when all went as it should, 1 otherwise.
package main

import (
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"runtime"
	"syscall"
	"unsafe"
)

// The receiver's callbacks run from the message loop of the thread that made it: this one, for good.
func init() { runtime.LockOSThread() }

var (
	dll                 = syscall.NewLazyDLL("jumptask-owner.dll")
	version             = dll.NewProc("jumptask_version")
	formatArgument      = dll.NewProc("jumptask_format_argument")
	publishList         = dll.NewProc("jumptask_publish_list")
	stepName            = dll.NewProc("jumptask_step_name")
	errorMessage        = dll.NewProc("jumptask_error_message")
	receiverCreate      = dll.NewProc("jumptask_receiver_create")
	receiverWindow      = dll.NewProc("jumptask_receiver_window")
	receiverDestroy     = dll.NewProc("jumptask_receiver_destroy")
	runMessageLoop      = dll.NewProc("jumptask_run_message_loop")
	stopMessageLoop     = dll.NewProc("jumptask_stop_message_loop")
	handOverStartupTask = dll.NewProc("jumptask_hand_over_startup_task")
	instanceRelease     = dll.NewProc("jumptask_instance_release")
)

// The records of jumptask.h, field for field.
type item struct {
	title                *uint16
	description          *uint16
	taskNumber           uint32
	applicationArguments *uint16
	workingDirectory     *uint16
	iconPath             *uint16
	iconIndex            int32
	flags                uint32
}

type list struct {
	version         uint32
	tasks           *item
	taskCount       uintptr
	categories      unsafe.Pointer
	categoryCount   uintptr
	appUserModelID  *uint16
	relayPath       *uint16
	applicationPath *uint16
}

type publishResult struct {
	size            uint32
	failedStep      uint32
	error           int32
	category        uintptr
	item            uintptr
	slots           uint32
	removed         unsafe.Pointer
	removedCapacity uintptr
	removedCount    uintptr
	leftOut         unsafe.Pointer
	leftOutCapacity uintptr
	leftOutCount    uintptr
}

type receiverOptions struct {
	version              uint32
	appUserModelID       *uint16
	list                 *list
	callback             uintptr
	context              uintptr
	handOverMilliseconds uint32
}

type startup struct {
	size                 uint32
	action               uint32
	taskNumber           uint32
	otherInstanceRunning uint32
	otherProcess         uint32
	mark                 uintptr
}

const (
	ok             = 0
	nullPointer    = 1
	wrongVersion   = 2
	invalid        = 3
	publishFailed  = 8
	stepSetAppID   = 8
	stepBeginList  = 9
	errorNotImpl   = -2147467263 // E_NOTIMPL, 0x80004001
	startupRunTask = 1
)

var failures = 0

func check(good bool, format string, values ...interface{}) {
	if !good {
		failures++
		fmt.Printf("go consumer: FAILED: "+format+"\n", values...)
	}
}

func text(s string) *uint16 {
	p, _ := syscall.UTF16PtrFromString(s)
	return p
}

// A text of the DLL's, into a buffer of this program's.
func give(call func(buffer *uint16, capacity uintptr) uintptr) (string, uintptr) {
	buffer := make([]uint16, 512)
	result := call(&buffer[0], uintptr(len(buffer)))
	return syscall.UTF16ToString(buffer), result
}

func format(task uint32, window uintptr) (string, uintptr) {
	return give(func(buffer *uint16, capacity uintptr) uintptr {
		r, _, _ := formatArgument.Call(uintptr(task), window, uintptr(unsafe.Pointer(buffer)), capacity, 0)
		return r
	})
}

var received struct {
	context, task uintptr
	calls         int
}

func main() {
	if err := dll.Load(); err != nil {
		fmt.Println("go consumer: no jumptask-owner.dll:", err)
		os.Exit(1)
	}
	v, _, _ := version.Call()
	check(v == 1, "version %d", v)

	argument, r := format(7, 0x1A4)
	check(r == ok && argument == "-JMPTASK:7$1A4", "format gave %d %q", r, argument)
	_, r = format(4294967295, 0x1A4)
	check(r == invalid, "the no-task number gave %d", r)

	// A receiver, whose callback stops the message loop below.
	callback := syscall.NewCallback(func(context, task uintptr) uintptr {
		received.context, received.task = context, task
		received.calls++
		stopMessageLoop.Call(0, 0)
		return 0
	})
	options := receiverOptions{version: 1, appUserModelID: text("JumpTaskRelay.Test.Go"), callback: callback, context: 42}
	var receiver uintptr
	var step uint32
	var hresult int32
	r, _, _ = receiverCreate.Call(uintptr(unsafe.Pointer(&options)), uintptr(unsafe.Pointer(&receiver)),
		uintptr(unsafe.Pointer(&step)), uintptr(unsafe.Pointer(&hresult)))
	if r != ok {
		fmt.Printf("go consumer: the receiver did not start: %d, step %d, 0x%08X\n", r, step, uint32(hresult))
		os.Exit(1)
	}
	window, _, _ := receiverWindow.Call(receiver)
	argument, r = format(31337, window)
	check(r == ok, "format for the receiver gave %d", r)

	here, _ := os.Executable()
	relayPath := filepath.Join(filepath.Dir(here), "jumptask-relay.exe")
	relay := exec.Command(relayPath, argument)
	if err := relay.Start(); err != nil {
		fmt.Println("go consumer: could not start the relay:", err)
		os.Exit(1)
	}
	runMessageLoop.Call()
	relay.Wait()
	check(received.calls == 1 && received.task == 31337 && received.context == 42,
		"the callback got %d calls, task %d, context %d", received.calls, received.task, received.context)
	fmt.Printf("go consumer: received task %d through the relay\n", received.task)

	// A Jump List in the relay form, for the receiver's window.
	tasks := []item{{title: text("Go task"), description: text("From Go"), taskNumber: 3}}
	described := list{version: 1, tasks: &tasks[0], taskCount: 1, appUserModelID: text("JumpTaskRelay.Test.Go"),
		relayPath: text(relayPath)}
	result := publishResult{size: uint32(unsafe.Sizeof(publishResult{}))}
	r, _, _ = publishList.Call(uintptr(unsafe.Pointer(&described)), 0, window, uintptr(unsafe.Pointer(&result)))
	check(r == publishFailed && (result.failedStep == stepSetAppID || result.failedStep == stepBeginList) &&
		result.error == errorNotImpl, "publishing gave %d, step %d, 0x%08X", r, result.failedStep, uint32(result.error))
	name, _ := give(func(buffer *uint16, capacity uintptr) uintptr {
		r, _, _ := stepName.Call(uintptr(result.failedStep), uintptr(unsafe.Pointer(buffer)), capacity, 0)
		return r
	})
	words, _ := give(func(buffer *uint16, capacity uintptr) uintptr {
		r, _, _ := errorMessage.Call(uintptr(uint32(result.error)), uintptr(unsafe.Pointer(buffer)), capacity, 0)
		return r
	})
	fmt.Printf("go consumer: publishing failed at %s: 0x%08X %s (Wine has no Jump List)\n", name, uint32(result.error), words)

	// Bad input gives the documented results.
	r, _, _ = publishList.Call(0, 0, window, 0)
	check(r == nullPointer, "no list gave %d", r)
	described.version = 99
	r, _, _ = publishList.Call(uintptr(unsafe.Pointer(&described)), 0, window, 0)
	check(r == wrongVersion, "a list of version 99 gave %d", r)
	result.size = 4
	described.version = 1
	r, _, _ = publishList.Call(uintptr(unsafe.Pointer(&described)), 0, window, uintptr(unsafe.Pointer(&result)))
	check(r == wrongVersion, "a result record of 4 bytes gave %d", r)
	receiverDestroy.Call(receiver)

	// A start with a task, and no other instance: this process runs it.
	start := startup{size: uint32(unsafe.Sizeof(startup{}))}
	r, _, _ = handOverStartupTask.Call(uintptr(unsafe.Pointer(text("JumpTaskRelay.Test.GoStart"))),
		uintptr(unsafe.Pointer(text("app.exe --jump-task=8"))), 0, uintptr(unsafe.Pointer(&start)))
	check(r == ok && start.action == startupRunTask && start.taskNumber == 8, "the start gave %d, action %d, task %d",
		r, start.action, start.taskNumber)
	instanceRelease.Call(start.mark)

	if failures > 0 {
		os.Exit(1)
	}
	fmt.Printf("go consumer: ok (%s)\n", runtime.GOARCH)
}
