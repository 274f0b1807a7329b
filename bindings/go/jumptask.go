// Package jumptask gives a Go program on Windows the jump-task relay's owner half: a receiver of the
// tasks a Jump List's items send through the relay and of the command lines later starts hand over,
// the list published, updated and deleted, a start's task or whole command line handed over to the
// instance that runs, the shell's Recent, and file types. It calls jumptask-owner.dll (its C
// interface, include/jumptask/jumptask.h) through package syscall, with no cgo, for GOARCH 386 and
// amd64.
//
// The package builds on every GOOS: off Windows every call gives ErrUnsupported, so that a program for
// several platforms can call it unconditionally. Its numbers (results, steps, every enumeration, the
// records' layouts) are generated from the C headers (go generate; internal/generate), and a record
// that differs from the header's table does not compile.
//
// The DLL is loaded on first use from the folder of the program's executable (where an application
// ships it, beside jumptask-relay.exe); a program that keeps it elsewhere sets DLLPath before its first
// call. Every failure of the DLL's is an *Error, which names the step that failed and its HRESULT.
package jumptask

//go:generate go run ./internal/generate

import (
	"errors"
	"fmt"
	"runtime"
	"unicode/utf16"
	"unsafe"
)

// DLLPath is the DLL the package loads: empty, jumptask-owner.dll beside the executable. Set it before
// the first call; later changes are not seen.
var DLLPath string

// ErrUnsupported is what every call gives off Windows, where there is no Jump List.
var ErrUnsupported = errors.New("jumptask: Jump Lists exist on Windows only")

// LongestText is the longest text the DLL reads, in UTF-16 code units (a command line's); a longer
// one is refused with ResultTextTooLong.
const LongestText = longestText

// NoTask is the relay's "no task", which no item may carry.
const NoTask = ^uint32(0)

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
	return errorRecord{version: errorVersion, category: noPlace, item: noPlace}
}

// Error is a failure of the DLL's: the operation, its result, the step that failed and its HRESULT,
// and where they apply, the place in the list (Category, Item; -1 for none, TasksCategory for the
// Tasks as a category) and the path a check looked at. Result, Step and their String and Text name
// them; SystemMessage is the HRESULT's text.
type Error struct {
	Operation string // the Go function: "NewReceiver", "Publish", ...
	Result    Result
	Step      Step
	HRESULT   uint32 // 0x80004001 for E_NOTIMPL
	Category  int
	Item      int
	Path      string
}

// TasksCategory is Error.Category and ItemPlace.Category for the Tasks.
const TasksCategory = -2

func place(value uintptr) int {
	switch value {
	case noPlace:
		return -1
	case tasksCategory:
		return TasksCategory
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
		Path:      fromWide(record.path[:length]),
	}
}

// The function's result as an error: nil for ResultOK, the load failure or ErrUnsupported as it is.
func check(operation string, returned uintptr, err error, record *errorRecord) error {
	if err != nil {
		return err
	}
	result := Result(int32(uint32(returned)))
	if result == ResultOK {
		return nil
	}
	failure := record.toError(operation)
	failure.Result = result
	return failure
}

func (e *Error) Error() string {
	text := "jumptask: " + e.Operation
	if e.Result != ResultFailed {
		text += ": " + e.Result.Text()
	}
	if e.Step != StepNone {
		text += fmt.Sprintf(": %s (%v) failed with 0x%08X", e.Step.Text(), e.Step, e.HRESULT)
	}
	switch {
	case e.Category == TasksCategory:
		text += ", in the Tasks"
	case e.Category != -1:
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

// SystemMessage is the system's text for the error's HRESULT, without the line end; "" when it has
// none (or off Windows).
func (e *Error) SystemMessage() string {
	var buffer [512]uint16
	var length uintptr
	returned, err := call("jumptask_error_message", uintptr(int32(e.HRESULT)), uintptr(unsafe.Pointer(&buffer[0])),
		uintptr(len(buffer)), uintptr(unsafe.Pointer(&length)), 0)
	if err != nil || Result(int32(uint32(returned))) != ResultOK || length >= uintptr(len(buffer)) {
		return ""
	}
	return fromWide(buffer[:length])
}

// A refusal of the package's own, before the DLL is called: as the DLL's own checks give it.
func invalidArgument(operation string) *Error {
	return &Error{Operation: operation, Result: ResultInvalidArgument, Step: StepCheckArguments,
		HRESULT: 0x80070057, Category: -1, Item: -1}
}

// Text as the DLL reads it: UTF-16 with its 0; nil for "" (the DLL's default, where a field is
// optional). A text with a U+0000 in it is refused: the DLL would read only what comes before it.
func wide(value string) (*uint16, error) {
	if value == "" {
		return nil, nil
	}
	units := utf16.Encode([]rune(value))
	for _, unit := range units {
		if unit == 0 {
			return nil, invalidArgument("text")
		}
	}
	return &append(units, 0)[0], nil
}

// UTF-16 code units as a string, up to a 0 if there is one.
func fromWide(units []uint16) string {
	for index, unit := range units {
		if unit == 0 {
			units = units[:index]
			break
		}
	}
	return string(utf16.Decode(units))
}

// A 0-terminated UTF-16 text of the DLL's, copied; "" for a null one.
func wideAt(text *uint16) string {
	if text == nil {
		return ""
	}
	length := 0
	for *(*uint16)(unsafe.Add(unsafe.Pointer(text), 2*length)) != 0 {
		length++
	}
	return fromWide(unsafe.Slice(text, length))
}

// Version is the DLL's interface version (JUMPTASK_VERSION); InterfaceVersion is the one this package
// was generated for.
func Version() (uint32, error) {
	returned, err := call("jumptask_version")
	return uint32(returned), err
}

// InterfaceVersion is the interface version of the headers the package was generated from.
const InterfaceVersion = version

// FormatArgument is the argument that makes the relay deliver `task` to `window`:
// "-JMPTASK:<task>$<window>". Refused: the task NoTask, and windows no relay can name.
func FormatArgument(task uint32, window uintptr) (string, error) {
	// Every pointer is converted in the call's own arguments, so that what it points to stays put.
	var buffer [64]uint16
	var length uintptr
	record := newErrorRecord()
	returned, err := call("jumptask_format_argument", uintptr(task), window, uintptr(unsafe.Pointer(&buffer[0])),
		uintptr(len(buffer)), uintptr(unsafe.Pointer(&length)), uintptr(unsafe.Pointer(&record)))
	if failure := check("FormatArgument", returned, err, &record); failure != nil {
		return "", failure
	}
	return fromWide(buffer[:length]), nil
}

// FormatStartupArgument is the argument with which an item of the application form starts the
// application: "--jump-task=<task>". Refused: the task NoTask.
func FormatStartupArgument(task uint32) (string, error) {
	var buffer [64]uint16
	var length uintptr
	record := newErrorRecord()
	returned, err := call("jumptask_format_startup_argument", uintptr(task), uintptr(unsafe.Pointer(&buffer[0])),
		uintptr(len(buffer)), uintptr(unsafe.Pointer(&length)), uintptr(unsafe.Pointer(&record)))
	if failure := check("FormatStartupArgument", returned, err, &record); failure != nil {
		return "", failure
	}
	return fromWide(buffer[:length]), nil
}

// Steps is every step the headers have, in their order.
func Steps() []Step { return append([]Step(nil), allSteps...) }

// Results is every result code the headers have, in their order.
func Results() []Result { return append([]Result(nil), allResults...) }

func keepAlive(values ...interface{}) {
	for _, value := range values {
		runtime.KeepAlive(value)
	}
}
