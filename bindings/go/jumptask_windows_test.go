//go:build windows

package jumptask

// The package against the real DLL, under Wine in the project's tests (go test -exec scripts/wine-run):
// JUMPTASK_DLL names jumptask-owner.dll of the test's architecture, JUMPTASK_RELAY the relay. The test
// program is also the application's second start, run again with JUMPTASK_TEST_CHILD set.

import (
	"encoding/json"
	"errors"
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"reflect"
	"strings"
	"syscall"
	"testing"
	"time"
	"unsafe"
)

var (
	testID    = fmt.Sprintf("JumpTaskRelay.Test.GoPackage.%d", os.Getpid())
	relayPath = os.Getenv("JUMPTASK_RELAY")
)

func TestMain(m *testing.M) {
	DLLPath = os.Getenv("JUMPTASK_DLL")
	if DLLPath == "" {
		fmt.Fprintln(os.Stderr, "set JUMPTASK_DLL to the jumptask-owner.dll of this architecture, JUMPTASK_RELAY to the relay")
		os.Exit(2)
	}
	if child := os.Getenv("JUMPTASK_TEST_CHILD"); child != "" {
		os.Exit(runChild(child))
	}
	os.Exit(m.Run())
}

// The second start: hands over a task ("task ID N") or its whole command line ("start ID"), and
// prints what it was told as JSON.
func runChild(how string) int {
	words := strings.Fields(how)
	var startup *Startup
	var err error
	switch {
	case len(words) == 3 && words[0] == "task":
		startup, err = HandOverStartupTask(words[1], "app.exe --jump-task="+words[2], 10*time.Second)
	case len(words) == 2 && words[0] == "start":
		startup, err = HandOverStartup(words[1], StartupOptions{CommandLine: `app.exe "notes 1.txt"`,
			WorkingDirectory: `C:\`, Data: []byte{0, 1, 255}, Wait: 10 * time.Second})
	default:
		fmt.Println("unknown child:", how)
		return 2
	}
	if err != nil {
		fmt.Println(err)
		return 1
	}
	startup.Release()
	text, _ := json.Marshal(map[string]interface{}{"action": startup.Action.String(), "task": startup.TaskNumber,
		"outcome": startup.SecondStart.String(), "other": startup.OtherProcess})
	fmt.Println(string(text))
	return 0
}

// Runs this program as the application's second start, and gives what it printed.
func secondStart(t *testing.T, how string) (map[string]interface{}, int) {
	t.Helper()
	told, child, err := runSecondStart(how)
	if err != nil {
		t.Fatal(err)
	}
	return told, child
}

// The same, for a goroutine of the test's: what the start printed, its process id, or what went wrong.
func runSecondStart(how string) (map[string]interface{}, int, error) {
	command := exec.Command(os.Args[0])
	command.Env = append(os.Environ(), "JUMPTASK_TEST_CHILD="+how)
	output, err := command.Output()
	if err != nil {
		return nil, 0, fmt.Errorf("the second start %q: %v %s", how, err, output)
	}
	var told map[string]interface{}
	if err := json.Unmarshal(output, &told); err != nil {
		return nil, 0, fmt.Errorf("the second start %q printed %q", how, output)
	}
	return told, command.Process.Pid, nil
}

// An error of the package's at `step` with `hresult`.
func wantFailure(t *testing.T, err error, what string, step Step, hresult uint32) *Error {
	t.Helper()
	var failure *Error
	if !errors.As(err, &failure) {
		t.Fatalf("%s: not a *Error: %v", what, err)
	}
	if failure.Step != step || failure.HRESULT != hresult {
		t.Errorf("%s: %v 0x%08X, wanted %v 0x%08X (%v)", what, failure.Step, failure.HRESULT, step, hresult, err)
	}
	if !strings.Contains(err.Error(), step.Text()) {
		t.Errorf("%s: %q does not name the step %q", what, err.Error(), step.Text())
	}
	return failure
}

// A text of the DLL's: the names it gives steps and results.
func dllName(name string, value uintptr) string {
	address, err := call(name, value)
	if err != nil || address == 0 {
		return "(none)"
	}
	start := *(*unsafe.Pointer)(unsafe.Pointer(&address)) // the DLL's static memory, never Go's
	length := 0
	for *(*byte)(unsafe.Add(start, length)) != 0 {
		length++
	}
	return string(unsafe.Slice((*byte)(start), length))
}

// The generated texts are the DLL's own, step by step and result by result.
func TestTheGeneratedTextsAreTheDLLs(t *testing.T) {
	if version, err := Version(); err != nil || version != InterfaceVersion {
		t.Fatalf("the DLL's interface is %d (%v), the package's %d", version, err, InterfaceVersion)
	}
	for _, step := range allSteps {
		if got := dllName("jumptask_step_name", uintptr(step)); got != step.Text() {
			t.Errorf("%v: %q in the DLL, %q here", step, got, step.Text())
		}
	}
	for _, result := range allResults {
		if got := dllName("jumptask_result_name", uintptr(uint32(result))); got != result.Text() {
			t.Errorf("%v: %q in the DLL, %q here", result, got, result.Text())
		}
	}
}

func TestArgumentsAreFormattedOrRefused(t *testing.T) {
	for _, row := range []struct {
		task    uint32
		window  uintptr
		startup bool
		wanted  string
		refused bool
	}{
		{task: 7, window: 0x1A4, wanted: "-JMPTASK:7$1A4"},
		{task: 4294967294, window: 0x7FFF0010, wanted: "-JMPTASK:4294967294$7FFF0010"},
		{task: NoTask, window: 0x1A4, refused: true},
		{task: 1, window: 0, refused: true},
		{task: 1, window: 0xFFFF, refused: true}, // HWND_BROADCAST
		{task: 0, startup: true, wanted: "--jump-task=0"},
		{task: 4294967294, startup: true, wanted: "--jump-task=4294967294"},
		{task: NoTask, startup: true, refused: true},
	} {
		var got string
		var err error
		if row.startup {
			got, err = FormatStartupArgument(row.task)
		} else {
			got, err = FormatArgument(row.task, row.window)
		}
		switch {
		case row.refused && !errors.Is(err, &Error{Result: ResultInvalidArgument, Step: StepCheckArguments}):
			t.Errorf("%+v: %q %v, wanted a refusal", row, got, err)
		case !row.refused && (err != nil || got != row.wanted):
			t.Errorf("%+v: %q %v", row, got, err)
		}
	}
}

// Every check of the list names its place; a list that passes them all reaches Wine's stub, which
// refuses SetAppID.
func TestListsArePublishedOrRefusedAtTheirPlace(t *testing.T) {
	receiver, err := NewReceiver(ReceiverOptions{AppUserModelID: testID})
	if err != nil {
		t.Fatal(err)
	}
	defer receiver.Close()
	task := func(title string, number uint32) Item { return Item{Title: title, TaskNumber: number} }
	missing := filepath.Join(filepath.Dir(relayPath), "no-such-relay.exe")
	for _, row := range []struct {
		what     string
		list     List
		form     Form
		step     Step
		hresult  uint32
		category int
		item     int
		path     string
	}{
		{"a good list", List{Tasks: []Item{task("A", 1), {Separator: true}, task("B", 2)}}, FormRelay,
			StepSetAppID, 0x80004001, -1, -1, ""},
		{"the application form", List{Tasks: []Item{task("A", 1)}}, FormApplication, StepSetAppID, 0x80004001, -1, -1, ""},
		{"a missing relay", List{Tasks: []Item{task("A", 1)}, RelayPath: missing}, FormRelay,
			StepCheckRelayPath, 0x80070002, -1, -1, missing},
		{"the relay's no-task", List{Tasks: []Item{task("A", 1), task("B", NoTask)}}, FormRelay,
			StepFormatArgument, 0x80070057, TasksCategory, 1, ""},
		{"a file in the Tasks", List{Tasks: []Item{{FilePath: relayPath}}}, FormRelay,
			StepFileInTasks, 0x80070057, TasksCategory, 0, ""},
		{"an item without a title in a category", List{Categories: []Category{{Title: "Recent projects",
			Items: []Item{task("A", 1), task("", 2)}}}}, FormRelay, StepSetTitle, 0x80070057, 0, 1, ""},
	} {
		if row.list.RelayPath == "" {
			row.list.RelayPath = relayPath
		}
		row.list.AppUserModelID = testID
		_, err := Publish(&row.list, row.form, receiver.Window())
		failure := wantFailure(t, err, row.what, row.step, row.hresult)
		if failure.Category != row.category || failure.Item != row.item || !strings.EqualFold(failure.Path, row.path) {
			t.Errorf("%s: at category %d, item %d, path %q; wanted %d, %d, %q", row.what, failure.Category,
				failure.Item, failure.Path, row.category, row.item, row.path)
		}
	}
	wantFailure(t, DeleteList(testID), "deleting the list", StepDeleteList, 0x80004001)
	if failure := wantFailure(t, DeleteList(testID), "deleting again", StepDeleteList, 0x80004001); failure.SystemMessage() == "" {
		t.Errorf("E_NOTIMPL has no system message")
	}
}

// A registry value of the user's classes, as the shell reads it.
func usersClass(key, name string) string {
	path, _ := syscall.UTF16PtrFromString(`Software\Classes\` + key)
	var opened syscall.Handle
	if syscall.RegOpenKeyEx(syscall.HKEY_CURRENT_USER, path, 0, syscall.KEY_READ, &opened) != nil {
		return "(none)"
	}
	defer syscall.RegCloseKey(opened)
	var value *uint16
	if name != "" {
		value, _ = syscall.UTF16PtrFromString(name)
	}
	var buffer [512]uint16
	size := uint32(len(buffer) * 2)
	if syscall.RegQueryValueEx(opened, value, nil, nil, (*byte)(unsafe.Pointer(&buffer[0])), &size) != nil {
		return "(none)"
	}
	return syscall.UTF16ToString(buffer[:])
}

func TestFileTypesAreRegisteredFieldByFieldAndRemovedExactly(t *testing.T) {
	program, err := os.Executable()
	if err != nil {
		t.Fatal(err)
	}
	extension := fmt.Sprintf(".jtgo%d", os.Getpid())
	fileType := FileType{Extension: extension, ProgID: "JumpTask.Test.GoFile" + extension, TypeName: "Go test file",
		AppUserModelID: testID, ApplicationPath: program}
	changed, err := RegisterFileType(fileType)
	if err != nil || changed != 5 {
		t.Fatalf("registering: %d values, %v", changed, err)
	}
	defer UnregisterFileType(fileType)
	for _, row := range [][3]string{
		{extension, "", fileType.ProgID},
		{fileType.ProgID, "", "Go test file"},
		{fileType.ProgID, "AppUserModelID", testID},
		{fileType.ProgID + `\shell\open\command`, "", `"` + program + `" "%1"`},
	} {
		if got := usersClass(row[0], row[1]); !strings.EqualFold(got, row[2]) {
			t.Errorf("%s %s is %q, not %q", row[0], row[1], got, row[2])
		}
	}
	if changed, err := RegisterFileType(fileType); err != nil || changed != 0 {
		t.Errorf("a second run changed %d values (%v)", changed, err)
	}
	other := fileType
	other.ProgID = "JumpTask.Test.GoOther" + extension
	_, err = RegisterFileType(other)
	wantFailure(t, err, "another ProgID's extension", StepForeignFileType, 0x800700B7)
	other.TakeOver = true
	if _, err := RegisterFileType(other); err != nil || usersClass(extension, "") != other.ProgID {
		t.Errorf("taking over: %v, the extension names %q", err, usersClass(extension, ""))
	}
	if changed, err := UnregisterFileType(fileType); err != nil || changed != 4 {
		t.Errorf("unregistering the first: %d values (%v): all but the extension the other holds", changed, err)
	}
	if changed, err := UnregisterFileType(other); err != nil || changed != 5 || usersClass(extension, "") != "(none)" {
		t.Errorf("unregistering the other: %d values (%v), the extension names %q", changed, err, usersClass(extension, ""))
	}
	_, err = RegisterFileType(FileType{Extension: ".two words", ProgID: "JumpTask.Test.Go", TypeName: "x", ApplicationPath: program})
	wantFailure(t, err, "an extension with a space", StepCheckRegistration, 0x80070057)

	// Through the opener, the one beside the relay (by its full path, which the opener takes only):
	// its command names the application and the ID.
	folder, err := filepath.Abs(filepath.Dir(relayPath))
	if err != nil {
		t.Fatal(err)
	}
	opened := fileType
	opened.ThroughOpener = true
	opened.OpenerPath = filepath.Join(folder, "jumptask-opener.exe")
	if changed, err := RegisterFileType(opened); err != nil || changed != 5 {
		t.Fatalf("registering through the opener: %d values, %v", changed, err)
	}
	want := `"` + opened.OpenerPath + `" --app-id "` + testID + `" --application "` + program + `" -- "%1"`
	if got := usersClass(fileType.ProgID+`\shell\open\command`, ""); !strings.EqualFold(got, want) {
		t.Errorf("the command through the opener is %q, not %q", got, want)
	}
	missing := opened
	missing.OpenerPath += ".gone"
	_, err = RegisterFileType(missing)
	wantFailure(t, err, "an opener that is not there", StepCheckOpenerPath, 0x80070002)
	if changed, err := UnregisterFileType(opened); err != nil || changed != 5 {
		t.Errorf("unregistering through the opener: %d values (%v)", changed, err)
	}
}

func TestRecentTakesAnExistingFileOnly(t *testing.T) {
	file := filepath.Join(t.TempDir(), "go recent.txt")
	if err := os.WriteFile(file, []byte("notes"), 0o644); err != nil {
		t.Fatal(err)
	}
	if err := AddToRecent(file, testID); err != nil {
		t.Errorf("adding %s: %v", file, err)
	}
	missing := file + ".gone"
	failure := wantFailure(t, AddToRecent(missing, testID), "a missing file", StepCheckFile, 0x80070002)
	if !strings.EqualFold(failure.Path, missing) {
		t.Errorf("the missing file's path: %q", failure.Path)
	}
	// Wine's application destinations are a stub: a failure at one of their steps.
	if err := ClearRecent(testID); err != nil {
		var cleared *Error
		if !errors.As(err, &cleared) || cleared.Result != ResultFailed ||
			(cleared.Step != StepCreateDestinations && cleared.Step != StepSetAppID && cleared.Step != StepRemoveDestinations) {
			t.Errorf("clearing: %v", err)
		}
	}
}

func TestStartupTasksAreReadFromCommandLines(t *testing.T) {
	for _, row := range []struct {
		line   string
		wanted StartupTask
	}{
		{"app.exe --jump-task=5", StartupTask{Kind: StartupTaskGiven, TaskNumber: 5}},
		{"app.exe", StartupTask{Kind: StartupTaskNone}},
		{"app.exe --jump-task=4294967295", StartupTask{Kind: StartupTaskMalformed, Fault: FaultOutOfRange}},
		{"app.exe --jump-task=1 --jump-task=2", StartupTask{Kind: StartupTaskMalformed, Fault: FaultSeveralTasks}},
		{"app.exe --jump-task=07", StartupTask{Kind: StartupTaskMalformed, Fault: FaultValueForm}},
		{`"C:\A B\app.exe" "--jump-task=9"`, StartupTask{Kind: StartupTaskGiven, TaskNumber: 9}},
	} {
		got, err := ReadStartupTask(row.line)
		if err != nil || got != row.wanted {
			t.Errorf("%s: %+v %v, wanted %+v", row.line, got, err, row.wanted)
		}
	}
}

// A start the DLL decides on but tells a problem of is given with the problem, not for it.
func TestAStartWithARefusedIDStillSaysWhatToDo(t *testing.T) {
	long := strings.Repeat("x", 129)
	startup, err := HandOverStartupTask(long, "app.exe --jump-task=3", time.Millisecond)
	if startup == nil || startup.Action != StartupRunTask || startup.TaskNumber != 3 {
		t.Errorf("the start with a refused ID: %+v", startup)
	}
	wantFailure(t, err, "a refused ID", StepHandOver, 0x80070057)
	_, err = HandOverStartup(testID, StartupOptions{CommandLine: "app.exe", Data: make([]byte, 65537)})
	if !errors.Is(err, &Error{Result: ResultInvalidArgument}) {
		t.Errorf("data over 65536 bytes: %v", err)
	}
}

// A later start's task and its whole command line reach the running receiver, in order; a receiver
// that takes no second starts declines them, and the start runs by itself.
func TestLaterStartsAreHandedToTheRunningInstance(t *testing.T) {
	first, err := HandOverStartupTask(testID, "app.exe", 0)
	if err != nil || first.Action != StartupRun {
		t.Fatalf("the first start: %+v %v", first, err)
	}
	defer first.Release()
	receiver, err := NewReceiver(ReceiverOptions{AppUserModelID: testID, SecondStarts: true})
	if err != nil {
		t.Fatal(err)
	}
	told, _ := secondStart(t, "task "+testID+" 5")
	if told["action"] != "StartupHandedOver" || told["task"] != 5.0 || told["other"] != float64(os.Getpid()) {
		t.Errorf("the task's start was told %v", told)
	}
	// The whole start is handed over when the receiver gives it, so it runs while the items are taken.
	type ended struct {
		told  map[string]interface{}
		child int
		err   error
	}
	whole := make(chan ended, 1)
	go func() {
		told, child, err := runSecondStart("start " + testID)
		whole <- ended{told, child, err}
	}()
	items := receiver.Items()
	var got []Received
	for len(got) < 2 {
		select {
		case item := <-items:
			got = append(got, item)
		case <-time.After(20 * time.Second):
			t.Fatalf("%d of 2 items came: %+v", len(got), got)
		}
	}
	start := <-whole
	if start.err != nil {
		t.Fatal(start.err)
	}
	told, child := start.told, start.child
	if told["action"] != "StartupHandedOver" || told["outcome"] != "SecondStartHandedOver" {
		t.Errorf("the whole start was told %v", told)
	}
	wanted := []Received{{Kind: ReceivedTask, Task: 5}, {Kind: ReceivedSecondStart, SecondStart: &SecondStart{
		Arguments: []string{"app.exe", "notes 1.txt"}, WorkingDirectory: `C:\`, Data: []byte{0, 1, 255},
		Process: uint32(child)}}}
	if !reflect.DeepEqual(got, wanted) {
		t.Errorf("the receiver gave %+v %+v, wanted %+v %+v", got[0], got[1].SecondStart, wanted[0], wanted[1].SecondStart)
	}
	if closed, err := receiver.Close(); err != nil || closed.HandOver != HandOverNothingToPublish {
		t.Errorf("closing: %+v %v", closed, err)
	}

	declining, err := NewReceiver(ReceiverOptions{AppUserModelID: testID})
	if err != nil {
		t.Fatal(err)
	}
	defer declining.Close()
	told, _ = secondStart(t, "start "+testID)
	if told["action"] != "StartupRun" || told["outcome"] != "SecondStartDeclined" {
		t.Errorf("the start a receiver of tasks only was handed: %v", told)
	}
	if item, err := declining.Wait(200 * time.Millisecond); !errors.Is(err, ErrNoneWaiting) {
		t.Errorf("the declined start came all the same: %+v %v", item, err)
	}
}
