package jumptask

import (
	"sync"
	"time"
	"unsafe"
)

// StartupTask is the task a command line carries in the application form's "--jump-task=N".
type StartupTask struct {
	Kind       StartupKind  // StartupTaskNone, StartupTaskGiven, StartupTaskMalformed
	TaskNumber uint32       // for StartupTaskGiven
	Fault      StartupFault // for StartupTaskMalformed
}

// ReadStartupTask reads the task of `commandLine` ("": the process's own).
func ReadStartupTask(commandLine string) (StartupTask, error) {
	line, err := wide(commandLine)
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
	return StartupTask{Kind: StartupKind(kind), TaskNumber: task, Fault: StartupFault(fault)}, nil
}

// Startup is what the one call at start-up decided, and this instance's mark, which the process keeps
// for its life (Release gives it up).
type Startup struct {
	Action               StartupAction
	TaskNumber           uint32       // for StartupRunTask and StartupHandedOver of a task
	Fault                StartupFault // for StartupMalformedTask
	OtherInstanceRunning bool
	OtherProcess         uint32             // the instance that took the task (StartupHandedOver)
	SecondStart          SecondStartOutcome // HandOverStartup only: how the whole command line fared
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

type startupOptionsRecord struct {
	version          uint32
	commandLine      *uint16
	workingDirectory *uint16
	data             *byte
	dataSize         uintptr
	waitMilliseconds uint32
}

// A wait as the DLL takes it: 0 for the default, at least a millisecond otherwise.
func waitMilliseconds(wait time.Duration) uint32 {
	if wait <= 0 {
		return 0
	}
	milliseconds := (wait + time.Millisecond - 1) / time.Millisecond
	if milliseconds >= infinite {
		return infinite - 1
	}
	return uint32(milliseconds)
}

func startupOf(record *startupRecord) *Startup {
	return &Startup{Action: StartupAction(record.action), TaskNumber: record.taskNumber, Fault: StartupFault(record.fault),
		OtherInstanceRunning: record.otherInstanceRunning != 0, OtherProcess: record.otherProcess,
		SecondStart: SecondStartOutcome(record.secondStartOutcome), mark: record.mark}
}

// HandOverStartupTask is the one call at the very start of the application: it reads the task of
// `commandLine` ("": the process's own), marks this instance, and hands the task to a running
// instance of the same executable, waiting up to `wait` (0: 10 seconds) for one still starting.
// StartupHandedOver: end this process, the running instance has the task. The error is what went wrong
// on the way (an ID the instance mark cannot be made for, say): the Startup is then still given, and
// its Action still says what to do; a text holding U+0000 gives no Startup.
func HandOverStartupTask(appUserModelID, commandLine string, wait time.Duration) (*Startup, error) {
	id, err := wide(appUserModelID)
	if err != nil {
		return nil, err
	}
	line, err := wide(commandLine)
	if err != nil {
		return nil, err
	}
	record := startupRecord{version: startupVersion}
	failure := newErrorRecord()
	returned, err := call("jumptask_hand_over_startup_task", uintptr(unsafe.Pointer(id)), uintptr(unsafe.Pointer(line)),
		uintptr(waitMilliseconds(wait)), uintptr(unsafe.Pointer(&record)), uintptr(unsafe.Pointer(&failure)))
	keepAlive(id, line)
	return decided("HandOverStartupTask", &record, returned, err, &failure)
}

// A start's decision and what went wrong on the way: the DLL decides (ResultOK, or ResultFailed) and
// names in its error record a step that failed while the action still says what to do (a mark it
// could not make, an ID it refused); any other result decides nothing.
func decided(operation string, record *startupRecord, returned uintptr, err error, failure *errorRecord) (*Startup, error) {
	if err != nil {
		return nil, err
	}
	result := Result(int32(uint32(returned)))
	if result != ResultOK && result != ResultFailed {
		return nil, check(operation, returned, nil, failure)
	}
	var problem error
	if result == ResultFailed || failure.step != uint32(StepNone) {
		problem = check(operation, uintptr(uint32(ResultFailed)), nil, failure)
	}
	return startupOf(record), problem
}

// StartupOptions are what HandOverStartup hands over besides the command line, and its wait.
type StartupOptions struct {
	CommandLine      string        // "": the process's own
	WorkingDirectory string        // "": the process's current directory
	Data             []byte        // the application's own bytes, at most 65536
	Wait             time.Duration // for an instance that is still starting; 0: 10 seconds
}

// HandOverStartup is the one call at the very start of a single-instance application: a start with a
// task does what HandOverStartupTask does; any other hands the running instance its whole command
// line, working directory and data. The Startup says what to do (StartupHandedOver: end this process;
// StartupRun) and, in SecondStart, why. The error is what went wrong on the way, as for
// HandOverStartupTask; data the DLL refuses (over 65536 bytes) and texts holding U+0000 give no Startup.
func HandOverStartup(appUserModelID string, options StartupOptions) (*Startup, error) {
	id, err := wide(appUserModelID)
	if err != nil {
		return nil, err
	}
	record := startupOptionsRecord{version: startupOptionsVersion, dataSize: uintptr(len(options.Data)),
		waitMilliseconds: waitMilliseconds(options.Wait)}
	if record.commandLine, err = wide(options.CommandLine); err != nil {
		return nil, err
	}
	if record.workingDirectory, err = wide(options.WorkingDirectory); err != nil {
		return nil, err
	}
	if len(options.Data) > 0 {
		record.data = &options.Data[0]
	}
	startup := startupRecord{version: startupVersion}
	failure := newErrorRecord()
	returned, err := call("jumptask_hand_over_startup", uintptr(unsafe.Pointer(id)), uintptr(unsafe.Pointer(&record)),
		uintptr(unsafe.Pointer(&startup)), uintptr(unsafe.Pointer(&failure)))
	keepAlive(id, &record, options.Data)
	return decided("HandOverStartup", &startup, returned, err, &failure)
}

// Release gives up this instance's mark; again is nothing.
func (startup *Startup) Release() {
	startup.release.Do(func() {
		if startup.mark != 0 {
			call("jumptask_instance_release", startup.mark)
		}
	})
}
