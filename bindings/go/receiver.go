package jumptask

import (
	"errors"
	"sync"
	"time"
	"unsafe"
)

// ErrClosed is what Wait and Take give once the receiver is closed and every item was taken.
var ErrClosed = errors.New("jumptask: the receiver is closed")

// ErrNoneWaiting is what Wait gives when nothing came in its time, and Take when nothing waits.
var ErrNoneWaiting = errors.New("jumptask: nothing waiting")

// ReceiverOptions are a receiver's.
type ReceiverOptions struct {
	AppUserModelID string // required, at most 128 characters: the list's and the instances' name
	List           *List  // published for the receiver's window, copied whole; nil: nothing published
	// How long closing waits for another instance to take the list over; 0: 5 seconds.
	HandOver time.Duration
	// Take over the command lines later starts hand over (HandOverStartup): each comes as a Received
	// of ReceivedSecondStart, in order with the tasks. False: each such start is declined, and runs as
	// an instance of its own.
	SecondStarts bool
}

// SecondStart is another start of the application, handed over by HandOverStartup and taken over
// whole: its arguments as CommandLineToArgvW split its command line (argument 0 the program), its
// working directory, its bytes, its process (which may have ended already).
type SecondStart struct {
	Arguments        []string
	WorkingDirectory string
	Data             []byte
	Process          uint32
}

// Received is what the receiver gives: a task (ReceivedTask, with its number), or another start
// (ReceivedSecondStart, with the start). A kind a later DLL adds comes with its Kind alone: skip it.
type Received struct {
	Kind        ReceivedKind
	Task        uint32       // ReceivedTask: what the relay delivered
	SecondStart *SecondStart // ReceivedSecondStart: the start, copied out whole
}

// Receiver receives the relay's tasks, on a thread of the DLL's own that runs its message loop: no
// goroutine of the program needs one, nor runtime.LockOSThread. Take what comes with Items (a
// channel), or with Wait and Take, from one goroutine at a time; Close from any goroutine, at any time.
// One receiver per process.
type Receiver struct {
	handle   uintptr
	lock     sync.Mutex
	closed   bool
	waits    sync.WaitGroup // the DLL calls that wait or take, which Close lets end before it frees
	taking   sync.Mutex     // one wait or take at a time, with the copy of what it gave
	done     chan struct{}
	channel  chan Received
	channelO sync.Once
	result   CloseResult
	closeErr error
}

type receiverOptionsRecord struct {
	version              uint32
	appUserModelID       *uint16
	list                 *listRecord
	delivery             uint32
	taskCallback         uintptr
	publicationCallback  uintptr
	secondStartCallback  uintptr
	context              uintptr
	queued               uint32
	handOverMilliseconds uint32
}

type receivedRecord struct {
	version     uint32
	kind        uint32
	taskNumber  uint32
	secondStart *secondStartRecord
	publication uintptr // a notice, which this package does not ask the queue for
}

type secondStartRecord struct {
	version          uint32
	arguments        **uint16
	argumentCount    uintptr
	workingDirectory *uint16
	data             *byte
	dataSize         uintptr
	process          uint32
}

type statusRecord struct {
	version                uint32
	publication            *errorRecord // none: LastPublication tells it
	waitingTasks           uint32
	oldestWaitMilliseconds uint32
}

type closeResultRecord struct {
	version      uint32
	handOver     uint32
	otherProcess uint32
	publication  *publicationRecord
}

// The callback receiver's notice of a publication and its removed items: the C interface's records,
// laid out here for the header's table; this package's receiver is a queue receiver, which gives none.
type removedItemRecord struct {
	place      itemPlaceRecord
	taskNumber uint32
	filePath   *uint16
}

type publicationNoticeRecord struct {
	version               uint32
	form                  uint32
	error                 *errorRecord
	slots                 uint32
	removed               *itemPlaceRecord
	removedCount          uintptr
	leftOut               *leftOutRecord
	leftOutCount          uintptr
	removedSinceLast      *removedItemRecord
	removedSinceLastCount uintptr
}

// NewReceiver makes the receiver and publishes its list, if it has one. It fails only when it cannot
// receive (a bad ID, a second receiver in the process, a refused list's description); a publication
// that failed is in LastPublication, and the receiver receives all the same.
func NewReceiver(options ReceiverOptions) (*Receiver, error) {
	id, err := wide(options.AppUserModelID)
	if err != nil {
		return nil, err
	}
	// A queue receiver: the DLL's thread receives, and the package's goroutines take. Without
	// SecondStarts the queue holds none, so the DLL declines each start (it runs by itself).
	record := receiverOptionsRecord{version: receiverOptionsVersion, appUserModelID: id,
		delivery: uint32(DeliveryQueue), handOverMilliseconds: waitMilliseconds(options.HandOver)}
	if options.SecondStarts {
		record.queued = queueSecondStarts
	}
	if options.List != nil {
		if record.list, err = options.List.record(); err != nil {
			return nil, err
		}
	}
	var handle uintptr
	failure := newErrorRecord()
	returned, err := call("jumptask_receiver_create", uintptr(unsafe.Pointer(&record)),
		uintptr(unsafe.Pointer(&handle)), uintptr(unsafe.Pointer(&failure)))
	keepAlive(&record, options.List)
	if err := check("NewReceiver", returned, err, &failure); err != nil {
		return nil, err
	}
	return &Receiver{handle: handle, done: make(chan struct{})}, nil
}

// Window is the window the list's relay items name (for Publish and FormatArgument); 0 once closed.
func (receiver *Receiver) Window() uintptr {
	receiver.lock.Lock()
	defer receiver.lock.Unlock()
	if receiver.closed {
		return 0
	}
	window, _ := call("jumptask_receiver_window", receiver.handle)
	return window
}

// Status is nil while the receiver receives and hands each task on in time; otherwise why not (a lost
// window, StepWindowLost; tasks no one took for five seconds, StepApplicationStalled). `waiting` is the
// number of tasks the receiver holds beyond those ready to take.
func (receiver *Receiver) Status() (waiting uint32, err error) {
	receiver.lock.Lock()
	defer receiver.lock.Unlock()
	if receiver.closed {
		return 0, ErrClosed
	}
	record := statusRecord{version: statusVersion}
	failure := newErrorRecord()
	returned, err := call("jumptask_receiver_status", receiver.handle, uintptr(unsafe.Pointer(&record)),
		uintptr(unsafe.Pointer(&failure)))
	return record.waitingTasks, check("Status", returned, err, &failure)
}

// LastPublication is the result of the receiver's publication of its list: nil when it was published
// or there was none to publish.
func (receiver *Receiver) LastPublication() error {
	receiver.lock.Lock()
	defer receiver.lock.Unlock()
	if receiver.closed {
		return ErrClosed
	}
	failure := newErrorRecord()
	returned, err := call("jumptask_receiver_last_publication", receiver.handle, 0, uintptr(unsafe.Pointer(&failure)))
	return check("LastPublication", returned, err, &failure)
}

// The receiver's handle for a wait or a take, counted so that Close frees it only after the call;
// false once it is freed.
func (receiver *Receiver) enter() bool {
	receiver.lock.Lock()
	defer receiver.lock.Unlock()
	if receiver.closed {
		return false
	}
	receiver.waits.Add(1)
	return true
}

// The next item, from a wait of `milliseconds` (a take for 0). The records' addresses are converted
// in the call's own arguments, so that they stay where the DLL writes them.
func (receiver *Receiver) receive(milliseconds uint32) (Received, error) {
	if !receiver.enter() {
		return Received{}, ErrClosed
	}
	defer receiver.waits.Done()
	// A second start's record is the DLL's until the next wait or take: copied before another begins.
	receiver.taking.Lock()
	defer receiver.taking.Unlock()
	received := receivedRecord{version: receivedVersion}
	failure := newErrorRecord()
	var returned uintptr
	var err error
	operation := "Take"
	if milliseconds == 0 {
		returned, err = call("jumptask_receiver_take", receiver.handle, uintptr(unsafe.Pointer(&received)),
			uintptr(unsafe.Pointer(&failure)))
	} else {
		operation = "Wait"
		returned, err = call("jumptask_receiver_wait", receiver.handle, uintptr(milliseconds),
			uintptr(unsafe.Pointer(&received)), uintptr(unsafe.Pointer(&failure)))
	}
	if err != nil {
		return Received{}, err
	}
	switch Result(int32(uint32(returned))) {
	case ResultOK:
		item := Received{Kind: ReceivedKind(received.kind)}
		switch {
		case item.Kind == ReceivedTask:
			item.Task = received.taskNumber
		case item.Kind == ReceivedSecondStart && received.secondStart != nil:
			item.SecondStart = received.secondStart.copied()
		}
		return item, nil
	case ResultNoneWaiting:
		return Received{}, ErrNoneWaiting
	case ResultClosed:
		return Received{}, ErrClosed
	}
	return Received{}, check(operation, returned, nil, &failure)
}

// The DLL's start, copied into Go memory.
func (start *secondStartRecord) copied() *SecondStart {
	made := &SecondStart{WorkingDirectory: wideAt(start.workingDirectory), Process: start.process, Data: []byte{}}
	if start.arguments != nil && start.argumentCount > 0 {
		for _, argument := range unsafe.Slice(start.arguments, start.argumentCount) {
			made.Arguments = append(made.Arguments, wideAt(argument))
		}
	}
	if start.data != nil && start.dataSize > 0 {
		made.Data = append(made.Data, unsafe.Slice(start.data, start.dataSize)...)
	}
	return made
}

// Wait gives the next item in arrival order, waiting up to `timeout` for one (a negative timeout:
// without limit; 0: not at all, as Take): ErrNoneWaiting when none came in that time, ErrClosed once
// the receiver is closed and every item was taken. A Close meanwhile ends the wait.
func (receiver *Receiver) Wait(timeout time.Duration) (Received, error) {
	switch {
	case timeout == 0:
		return receiver.Take()
	case timeout < 0:
		return receiver.receive(infinite)
	}
	return receiver.receive(waitMilliseconds(timeout))
}

// Take gives the next item without waiting: ErrNoneWaiting when none waits.
func (receiver *Receiver) Take() (Received, error) {
	return receiver.receive(0)
}

// Items is a channel of what the receiver gives, in arrival order, closed once the receiver is closed
// and every item was taken. A goroutine of the package's waits for them; while it runs, Wait and Take
// are not for the program's goroutines (they would share the items with it).
func (receiver *Receiver) Items() <-chan Received {
	receiver.channelO.Do(func() {
		receiver.channel = make(chan Received)
		go func() {
			defer close(receiver.channel)
			for {
				item, err := receiver.Wait(-1)
				if err != nil {
					return // closed (a wait without limit ends no other way)
				}
				select {
				case receiver.channel <- item:
				case <-receiver.done:
					return
				}
			}
		}()
	})
	return receiver.channel
}

// CloseResult says what closing did with the list.
type CloseResult struct {
	HandOver     HandOver
	OtherProcess uint32 // the instance that took the list over (HandOverToAnotherInstance)
}

// Close stops receiving (a relay then finds no window), hands the list to another running instance or
// publishes the application form, ends any wait (tasks taken before are still given by a wait already
// running), and frees the receiver. The error is the application form's publication's. Closing again
// gives the first close's result.
func (receiver *Receiver) Close() (CloseResult, error) {
	receiver.lock.Lock()
	if receiver.closed {
		receiver.lock.Unlock()
		return receiver.result, receiver.closeErr
	}
	record := closeResultRecord{version: closeResultVersion}
	failure := newErrorRecord()
	returned, err := call("jumptask_receiver_close", receiver.handle, uintptr(unsafe.Pointer(&record)),
		uintptr(unsafe.Pointer(&failure)))
	receiver.result = CloseResult{HandOver: HandOver(record.handOver), OtherProcess: record.otherProcess}
	receiver.closeErr = check("Close", returned, err, &failure)
	receiver.closed = true
	close(receiver.done)
	receiver.lock.Unlock()
	receiver.waits.Wait() // a wait now gives what is left, then ends
	call("jumptask_receiver_destroy", receiver.handle)
	return receiver.result, receiver.closeErr
}

// Update gives the receiver a new list, checked and copied whole, and returns at once: the DLL
// publishes it on a thread of its own (WaitForPublications, then LastPublication, say how it went), and
// closing publishes it in the application form.
func (receiver *Receiver) Update(list *List) error {
	record, err := list.record()
	if err != nil {
		return err
	}
	receiver.lock.Lock()
	defer receiver.lock.Unlock()
	if receiver.closed {
		return ErrClosed
	}
	failure := newErrorRecord()
	returned, err := call("jumptask_receiver_update", receiver.handle, uintptr(unsafe.Pointer(record)),
		uintptr(unsafe.Pointer(&failure)))
	keepAlive(record, list)
	return check("Update", returned, err, &failure)
}

// WaitForPublications waits up to `timeout` (0: 10 seconds) until no publication of the list waits or
// runs: an error at StepWaitForPublication when one still does.
func (receiver *Receiver) WaitForPublications(timeout time.Duration) error {
	milliseconds := waitMilliseconds(timeout)
	receiver.lock.Lock()
	defer receiver.lock.Unlock()
	if receiver.closed {
		return ErrClosed
	}
	failure := newErrorRecord()
	returned, err := call("jumptask_receiver_wait_for_publications", receiver.handle, uintptr(milliseconds),
		uintptr(unsafe.Pointer(&failure)))
	return check("WaitForPublications", returned, err, &failure)
}
