package jumptask

// The shell double for an application's own tests (<jumptask/testing.h> says what it does, as the
// platform documents its shell): while a TestShell is open, every publication of this process goes to
// it instead of the shell (Publish, DeleteList, the receiver's lists), and the test reads back what
// the shell got, removes items as the user would, and clicks them. One at a time in a process; any
// goroutine may use it.

import (
	"sync"
	"time"
	"unsafe"
)

// CommittedItem is an item as the shell got it: a link's fields, a separator (every text ""), or a
// file (FilePath, every other text "").
type CommittedItem struct {
	Title            string
	Path             string // what it starts: the relay, or the application
	Arguments        string
	WorkingDirectory string
	Description      string
	IconPath         string
	IconIndex        int32
	Separator        bool
	Shown            bool // within the slot count: the user sees it and may click or remove it (every task is)
	FilePath         string
}

// CommittedCategory is a category as the shell got it.
type CommittedCategory struct {
	Kind  CategoryKind
	Title string // a custom category's; "" for the others
	Items []CommittedItem
}

// CommittedList is the list committed for an AppUserModelID, less what the user removed since.
type CommittedList struct {
	AppUserModelID string
	Categories     []CommittedCategory // in the order the shell got them
}

// ShellActivity is how often the shell was asked for what.
type ShellActivity struct {
	ListsCreated, ListsBegun, ListsCommitted, ListsAborted, ListsDeleted uint32
}

// Clicked is what a click started: its process, and its exit code once it ended.
type Clicked struct {
	Process  uint32
	ExitCode uint32
}

// The shell double's records (jumptask_test_shell_read and _activity), the DLL's: laid out as the
// header's JUMPTASK_LAYOUTS says and checked against it.
type committedItemRecord struct {
	title            *uint16
	path             *uint16
	arguments        *uint16
	workingDirectory *uint16
	description      *uint16
	iconPath         *uint16
	iconIndex        int32
	flags            uint32
	filePath         *uint16
}

type committedCategoryRecord struct {
	kind      uint32
	title     *uint16
	items     *committedItemRecord
	itemCount uintptr
}

type committedListRecord struct {
	version        uint32
	appUserModelID *uint16
	categories     *committedCategoryRecord
	categoryCount  uintptr
}

type shellActivityRecord struct {
	listsCreated   uint32
	listsBegun     uint32
	listsCommitted uint32
	listsAborted   uint32
	listsDeleted   uint32
}

// TestShell is the shell double, in place for this process from NewTestShell to Close.
type TestShell struct {
	handle uintptr
	close  sync.Once
}

// NewTestShell puts the double in place. Refused (StepPlaceTestShell) while another one is.
func NewTestShell() (*TestShell, error) {
	var handle uintptr
	failure := newErrorRecord()
	returned, err := call("jumptask_test_shell_create", uintptr(unsafe.Pointer(&handle)), uintptr(unsafe.Pointer(&failure)))
	if err := check("NewTestShell", returned, err, &failure); err != nil {
		return nil, err
	}
	return &TestShell{handle: handle}, nil
}

// Close takes the double out of place; again is nothing. Any other call after it is refused.
func (shell *TestShell) Close() {
	shell.close.Do(func() {
		call("jumptask_test_shell_destroy", shell.handle)
		shell.handle = 0
	})
}

// A call of the double's, `operation` its Go name, with the error record last. Like call, it takes
// pointers as uintptr: what they point to is kept on the heap and alive for the call.
//
//go:uintptrescapes
func (shell *TestShell) do(operation, name string, arguments ...uintptr) error {
	if shell.handle == 0 {
		return &Error{Operation: operation, Result: ResultNullPointer, Step: StepCheckArguments, HRESULT: 0x80004003,
			Category: -1, Item: -1}
	}
	failure := newErrorRecord()
	returned, err := call(name, append(append([]uintptr{shell.handle}, arguments...), uintptr(unsafe.Pointer(&failure)))...)
	return check(operation, returned, err, &failure)
}

// SetSlots sets the slot count BeginList gives from now on: the most destinations the list shows (10
// until set).
func (shell *TestShell) SetSlots(slots uint32) error {
	return shell.do("SetSlots", "jumptask_test_shell_set_slots", uintptr(slots))
}

// SetRecentTracking sets the user's setting "show recently opened items in Jump Lists" (on until set).
func (shell *TestShell) SetRecentTracking(on bool) error {
	value := uintptr(0)
	if on {
		value = 1
	}
	return shell.do("SetRecentTracking", "jumptask_test_shell_set_recent_tracking", value)
}

// FailAt makes the `occurrence`-th time from now on (1: the next) that `step` is taken fail with
// `hresult` (0x80004005), once. Refused: an HRESULT that is no failure, an occurrence of 0.
func (shell *TestShell) FailAt(step Step, hresult uint32, occurrence uint32) error {
	return shell.do("FailAt", "jumptask_test_shell_fail_at", uintptr(step), uintptr(hresult), uintptr(occurrence))
}

// Committed is the list committed for `appUserModelID` ("": the one committed last), copied. Refused
// (StepReadCommitted) when none is.
func (shell *TestShell) Committed(appUserModelID string) (CommittedList, error) {
	id, err := wide(appUserModelID)
	if err != nil {
		return CommittedList{}, err
	}
	var list *committedListRecord
	err = shell.do("Committed", "jumptask_test_shell_read", uintptr(unsafe.Pointer(id)), uintptr(unsafe.Pointer(&list)))
	keepAlive(id)
	if err != nil {
		return CommittedList{}, err
	}
	defer call("jumptask_committed_list_free", uintptr(unsafe.Pointer(list)))
	made := CommittedList{AppUserModelID: wideAt(list.appUserModelID)}
	if list.categoryCount == 0 {
		return made, nil
	}
	for _, category := range unsafe.Slice(list.categories, list.categoryCount) {
		copied := CommittedCategory{Kind: CategoryKind(category.kind), Title: wideAt(category.title)}
		if category.itemCount > 0 {
			for _, item := range unsafe.Slice(category.items, category.itemCount) {
				copied.Items = append(copied.Items, CommittedItem{Title: wideAt(item.title), Path: wideAt(item.path),
					Arguments: wideAt(item.arguments), WorkingDirectory: wideAt(item.workingDirectory),
					Description: wideAt(item.description), IconPath: wideAt(item.iconPath), IconIndex: item.iconIndex,
					Separator: item.flags&committedSeparator != 0, Shown: item.flags&committedShown != 0,
					FilePath: wideAt(item.filePath)})
			}
		}
		made.Categories = append(made.Categories, copied)
	}
	return made, nil
}

// Activity is how often the shell was asked for what.
func (shell *TestShell) Activity() (ShellActivity, error) {
	var record shellActivityRecord
	if err := shell.do("Activity", "jumptask_test_shell_activity", uintptr(unsafe.Pointer(&record))); err != nil {
		return ShellActivity{}, err
	}
	return ShellActivity{ListsCreated: record.listsCreated, ListsBegun: record.listsBegun,
		ListsCommitted: record.listsCommitted, ListsAborted: record.listsAborted, ListsDeleted: record.listsDeleted}, nil
}

// Remove is the user removing the shown item `item` of the custom category `category` (their places in
// Committed): the next publication leaves it out and reports it removed.
func (shell *TestShell) Remove(category, item int, appUserModelID string) error {
	id, err := wide(appUserModelID)
	if err != nil {
		return err
	}
	err = shell.do("Remove", "jumptask_test_shell_remove", uintptr(unsafe.Pointer(id)), uintptr(category), uintptr(item))
	keepAlive(id)
	return err
}

// Click is the user clicking the shown item `item` of the category `category`: its command line
// starts as the shell starts it (a relay item's relay hands its task to the receiver for real), and
// Click waits up to `wait` (0: 10 seconds) for that process to end. At StepWaitForClicked (it still
// runs) the Clicked names the process all the same.
func (shell *TestShell) Click(category, item int, appUserModelID string, wait time.Duration) (Clicked, error) {
	id, err := wide(appUserModelID)
	if err != nil {
		return Clicked{}, err
	}
	var clicked Clicked
	err = shell.do("Click", "jumptask_test_shell_click", uintptr(unsafe.Pointer(id)), uintptr(category), uintptr(item),
		uintptr(waitMilliseconds(wait)), uintptr(unsafe.Pointer(&clicked.Process)), uintptr(unsafe.Pointer(&clicked.ExitCode)))
	keepAlive(id)
	return clicked, err
}
