//go:build windows

// Package jumptask gives a Go program on Windows the jump-task relay's owner half: a receiver of the
// tasks a Jump List's items send through the relay, the list published and deleted, and a start's
// task handed over to the instance that runs. It calls jumptask-owner.dll (its C interface,
// include/jumptask/jumptask.h) through package syscall, with no cgo, for GOARCH 386 and amd64.
//
// The DLL is loaded on first use from the folder of the program's executable (where an application
// ships it, beside jumptask-relay.exe); a program that keeps it elsewhere sets DLLPath before its first
// call. Every failure is an *Error, which names the step that failed and its HRESULT.
package jumptask

import (
	"fmt"
	"os"
	"path/filepath"
	"runtime"
	"sync"
	"syscall"
	"unsafe"
)

// Result is a result code of the C interface: ResultOK, ResultFailed, ...
type Result int32

// Step is a step an operation can fail at: StepSetAppID, StepCheckRelayPath, ...
type Step uint32

// DLLPath is the DLL the package loads: empty, jumptask-owner.dll beside the executable. Set it before
// the first call; later changes are not seen.
var DLLPath string

var (
	loadOnce  sync.Once
	loaded    *syscall.DLL
	loadError error
	procs     sync.Map // name -> *syscall.Proc
)

func load() (*syscall.DLL, error) {
	loadOnce.Do(func() {
		path := DLLPath
		if path == "" {
			executable, err := os.Executable()
			if err != nil {
				loadError = fmt.Errorf("jumptask: the executable's folder: %w", err)
				return
			}
			path = filepath.Join(filepath.Dir(executable), "jumptask-owner.dll")
		}
		loaded, loadError = syscall.LoadDLL(path)
		if loadError != nil {
			loadError = fmt.Errorf("jumptask: loading %s: %w", path, loadError)
		}
	})
	return loaded, loadError
}

func proc(name string) (*syscall.Proc, error) {
	if found, ok := procs.Load(name); ok {
		return found.(*syscall.Proc), nil
	}
	dll, err := load()
	if err != nil {
		return nil, err
	}
	found, err := dll.FindProc(name)
	if err != nil {
		return nil, fmt.Errorf("jumptask: %s: %w", name, err)
	}
	procs.Store(name, found)
	return found, nil
}

// call runs the DLL's function `name` with `arguments`, every one 32-bit or pointer-sized (as every
// argument of the interface is): the return register, or the DLL's load failure.
//
//go:uintptrescapes
func call(name string, arguments ...uintptr) (uintptr, error) {
	found, err := proc(name)
	if err != nil {
		return 0, err
	}
	result, _, _ := found.Call(arguments...)
	return result, nil
}

// ---- The records of jumptask.h, field for field (the header's JUMPTASK_LAYOUTS) ----

const errorPathCapacity = 260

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

func newErrorRecord() errorRecord {
	return errorRecord{version: 1, category: noPlace, item: noPlace}
}

const noPlace = ^uintptr(0)

// Error is a failure of the DLL's: the operation, its result, the step that failed and its HRESULT,
// and where they apply, the place in the list (Category, Item; -1 for none, -2 for the Tasks as a
// category) and the path a check looked at.
type Error struct {
	Operation string // the Go function: "NewReceiver", "Publish", ...
	Result    Result
	Step      Step
	HRESULT   uint32 // 0x80004001 for E_NOTIMPL
	Category  int
	Item      int
	Path      string
}

func place(value uintptr) int {
	if value == noPlace {
		return -1
	}
	if value == noPlace-1 {
		return -2
	}
	return int(value)
}

func (record *errorRecord) toError(operation string) *Error {
	length := int(record.pathLength)
	if length > errorPathCapacity-1 {
		length = errorPathCapacity - 1
	}
	return &Error{
		Operation: operation,
		Result:    Result(record.result),
		Step:      Step(record.step),
		HRESULT:   uint32(record.hresult),
		Category:  place(record.category),
		Item:      place(record.item),
		Path:      syscall.UTF16ToString(record.path[:length]),
	}
}

// The function's result as an error: nil for ResultOK.
func check(operation string, returned uintptr, err error, record *errorRecord) error {
	if err != nil {
		return err
	}
	if Result(int32(uint32(returned))) == ResultOK {
		return nil
	}
	failure := record.toError(operation)
	failure.Result = Result(int32(uint32(returned)))
	return failure
}

// StepName is the DLL's name of a step, for a log ("SetAppID", "the relay's path"); "" for none.
func StepName(step Step) string {
	address, err := call("jumptask_step_name", uintptr(step))
	if err != nil {
		return ""
	}
	return cString(address)
}

// ResultName is the DLL's text of a result code; "" for a number no code has.
func ResultName(result Result) string {
	address, err := call("jumptask_result_name", uintptr(uint32(result)))
	if err != nil {
		return ""
	}
	return cString(address)
}

// A static C string of the DLL's.
func cString(address uintptr) string {
	if address == 0 {
		return ""
	}
	start := *(*unsafe.Pointer)(unsafe.Pointer(&address)) // the DLL's memory, never Go's
	length := 0
	for *(*byte)(unsafe.Add(start, length)) != 0 {
		length++
	}
	return string(unsafe.Slice((*byte)(start), length))
}

func (e *Error) Error() string {
	text := fmt.Sprintf("jumptask: %s: %s", e.Operation, ResultName(e.Result))
	if e.Step != StepNone {
		text += fmt.Sprintf(": %s (step %d) failed with 0x%08X", StepName(e.Step), e.Step, e.HRESULT)
	}
	if e.Category != -1 {
		text += fmt.Sprintf(", category %d", e.Category)
	}
	if e.Item != -1 {
		text += fmt.Sprintf(", item %d", e.Item)
	}
	if e.Path != "" {
		text += ": " + e.Path
	}
	return text
}

// Is makes errors.Is(err, &jumptask.Error{Step: jumptask.StepSetAppID}) hold for any failure at that
// step, and &jumptask.Error{Result: jumptask.ResultInvalidArgument} for any of that result: the
// target's zero fields match anything.
func (e *Error) Is(target error) bool {
	wanted, ok := target.(*Error)
	if !ok {
		return false
	}
	return (wanted.Result == ResultOK || wanted.Result == e.Result) && (wanted.Step == StepNone || wanted.Step == e.Step) &&
		(wanted.HRESULT == 0 || wanted.HRESULT == e.HRESULT)
}

// Text as the DLL reads it: UTF-16 with its 0; nil for "" (the DLL's default, where a field is
// optional). A text with a U+0000 in it is refused.
func text(value string) (*uint16, error) {
	if value == "" {
		return nil, nil
	}
	converted, err := syscall.UTF16PtrFromString(value)
	if err != nil {
		return nil, &Error{Operation: "text", Result: ResultInvalidArgument, Step: StepCheckArguments,
			HRESULT: 0x80070057, Category: -1, Item: -1}
	}
	return converted, nil
}

// Version is the DLL's interface version (JUMPTASK_VERSION).
func Version() (uint32, error) {
	returned, err := call("jumptask_version")
	return uint32(returned), err
}

// FormatArgument is the argument that makes the relay deliver `task` to `window`:
// "-JMPTASK:<task>$<window>".
func FormatArgument(task uint32, window uintptr) (string, error) {
	var buffer [32]uint16
	record := newErrorRecord()
	returned, err := call("jumptask_format_argument", uintptr(task), window,
		uintptr(unsafe.Pointer(&buffer[0])), uintptr(len(buffer)), 0, uintptr(unsafe.Pointer(&record)))
	if failure := check("FormatArgument", returned, err, &record); failure != nil {
		return "", failure
	}
	return syscall.UTF16ToString(buffer[:]), nil
}

func keepAlive(values ...interface{}) {
	for _, value := range values {
		runtime.KeepAlive(value)
	}
}
