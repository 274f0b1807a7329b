//go:build windows

package jumptask

import (
	"sync"
	"time"
	"unsafe"
)

type (
	// HandOver is what closing a receiver did with the list: HandOverToAnotherInstance, ...
	HandOver uint32
	// StartupAction is what a start should do: StartupRun, StartupRunTask, StartupHandedOver, ...
	StartupAction uint32
	// StartupFault is what is wrong with a malformed --jump-task: FaultSeveralTasks, ...
	StartupFault uint32
	// Known is one of the shell's own categories: KnownNone (a custom one), KnownRecent, KnownFrequent.
	Known uint32
	// Form is what a Jump List's items start: FormRelay or FormApplication.
	Form uint32
)

// StartupTask is the task a command line carries in the application form's "--jump-task=N".
type StartupTask struct {
	Given      bool   // exactly one, well-formed
	TaskNumber uint32 // when Given
	Malformed  bool   // a --jump-task that is not of the form, or several
	Fault      StartupFault
}

// ReadStartupTask reads the task of `commandLine` ("": the process's own).
func ReadStartupTask(commandLine string) (StartupTask, error) {
	line, err := text(commandLine)
	if err != nil {
		return StartupTask{}, err
	}
	var kind, task, fault uint32
	failure := newErrorRecord()
	returned, err := call("jumptask_read_startup_task", uintptr(unsafe.Pointer(line)), uintptr(unsafe.Pointer(&kind)),
		uintptr(unsafe.Pointer(&task)), uintptr(unsafe.Pointer(&fault)), uintptr(unsafe.Pointer(&failure)))
	keepAlive(line)
	if err := check("ReadStartupTask", returned, err, &failure); err != nil {
		return StartupTask{}, err
	}
	return StartupTask{Given: kind == 1, TaskNumber: task, Malformed: kind == 2, Fault: StartupFault(fault)}, nil
}

// Startup is what the one call at start-up decided, and this instance's mark, which the process keeps
// for its life (Release gives it up).
type Startup struct {
	Action               StartupAction
	TaskNumber           uint32       // for StartupRunTask and StartupHandedOver
	Fault                StartupFault // for StartupMalformedTask
	OtherInstanceRunning bool
	OtherProcess         uint32 // the instance that took the task (StartupHandedOver)
	mark                 uintptr
	release              sync.Once
}

type startupRecord struct {
	version              uint32
	action               uint32
	taskNumber           uint32
	fault                uint32
	otherInstanceRunning uint32
	otherProcess         uint32
	mark                 uintptr
	secondStartOutcome   uint32
}

// HandOverStartupTask is the one call at the very start of the application: it reads the task of
// `commandLine` ("": the process's own), marks this instance, and hands the task to a running
// instance of the same executable, waiting up to `wait` (0: 10 seconds) for one still starting.
// StartupHandedOver: end this process, the running instance has the task.
func HandOverStartupTask(appUserModelID, commandLine string, wait time.Duration) (*Startup, error) {
	id, err := text(appUserModelID)
	if err != nil {
		return nil, err
	}
	line, err := text(commandLine)
	if err != nil {
		return nil, err
	}
	milliseconds := uint32(0)
	if wait > 0 {
		milliseconds = uint32((wait + time.Millisecond - 1) / time.Millisecond)
	}
	record := startupRecord{version: 1}
	failure := newErrorRecord()
	returned, err := call("jumptask_hand_over_startup_task", uintptr(unsafe.Pointer(id)), uintptr(unsafe.Pointer(line)),
		uintptr(milliseconds), uintptr(unsafe.Pointer(&record)), uintptr(unsafe.Pointer(&failure)))
	keepAlive(id, line)
	if err := check("HandOverStartupTask", returned, err, &failure); err != nil {
		return nil, err
	}
	return &Startup{Action: StartupAction(record.action), TaskNumber: record.taskNumber, Fault: StartupFault(record.fault),
		OtherInstanceRunning: record.otherInstanceRunning != 0, OtherProcess: record.otherProcess,
		mark: record.mark}, nil
}

// Release gives up this instance's mark; again is nothing.
func (startup *Startup) Release() {
	startup.release.Do(func() {
		if startup.mark != 0 {
			call("jumptask_instance_release", startup.mark)
		}
	})
}

// StepNames is every step this package knows, with the name the DLL gives it (StepName).
func StepNames() map[Step]string {
	names := make(map[Step]string, len(stepNames))
	for step, name := range stepNames {
		names[step] = name
	}
	return names
}

// ResultNames is every result code this package knows, with the DLL's text for it (ResultName).
func ResultNames() map[Result]string {
	names := make(map[Result]string, len(resultNames))
	for result, name := range resultNames {
		names[result] = name
	}
	return names
}
