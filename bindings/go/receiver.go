//go:build windows

package jumptask

import (
	"errors"
	"sync"
	"time"
	"unsafe"
)

// ErrClosed is what Wait and Take give once the receiver is closed and every task was taken.
var ErrClosed = errors.New("jumptask: the receiver is closed")

// ErrNoTask is what Wait gives when no task came in its time, and Take when none waits.
var ErrNoTask = errors.New("jumptask: no task waiting")

// ReceiverOptions are a receiver's.
type ReceiverOptions struct {
	AppUserModelID string // required, at most 128 characters: the list's and the instances' name
	List           *List  // published for the receiver's window, copied whole; nil: nothing published
	// How long closing waits for another instance to take the list over; 0: 5 seconds.
	HandOver time.Duration
}

// Receiver receives the relay's tasks, on a thread of the DLL's own that runs its message loop: no
// goroutine of the program needs one, nor runtime.LockOSThread. Take the tasks with Tasks (a channel),
// or with Wait and Take, from one goroutine at a time; Close from any goroutine, at any time.
// One receiver per process.
type Receiver struct {
	handle   uintptr
	lock     sync.Mutex
	closed   bool
	waits    sync.WaitGroup // the DLL calls that wait or take, which Close lets end before it frees
	done     chan struct{}
	channel  chan uint32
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
	secondStart uintptr
	publication uintptr
}

// An item the queue gave that is not a task: skipped by Wait and Take. The package makes its queue
// receiver without second starts or notices (queued 0), so the DLL declines every second start (each
// runs as an instance of its own): none is taken over only to be skipped here.
var errNotTask = errors.New("jumptask: not a task")

const (
	receivedTask  = 0          // JUMPTASK_RECEIVED_TASK
	deliveryQueue = 2          // JUMPTASK_DELIVERY_QUEUE
	infinite      = 0xFFFFFFFF // JUMPTASK_INFINITE
)

// NewReceiver makes the receiver and publishes its list, if it has one. It fails only when it cannot
// receive (a bad ID, a second receiver in the process, a refused list's description); a publication
// that failed is in LastPublication, and the receiver receives all the same.
func NewReceiver(options ReceiverOptions) (*Receiver, error) {
	id, err := text(options.AppUserModelID)
	if err != nil {
		return nil, err
	}
	record := receiverOptionsRecord{version: 1, appUserModelID: id, delivery: deliveryQueue}
	if options.List != nil {
		if record.list, err = options.List.record(); err != nil {
			return nil, err
		}
	}
	if options.HandOver > 0 {
		milliseconds := options.HandOver.Milliseconds()
		if milliseconds < 1 {
			milliseconds = 1
		}
		if milliseconds > infinite-1 {
			milliseconds = infinite - 1
		}
		record.handOverMilliseconds = uint32(milliseconds)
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
	var record struct {
		version                uint32
		publication            errorRecord
		waitingTasks           uint32
		oldestWaitMilliseconds uint32
	}
	record.version = 1
	record.publication = newErrorRecord()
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

// The next task, from a wait of `milliseconds` (a take for 0). The records' addresses are converted
// in the call's own arguments, so that they stay where the DLL writes them.
func (receiver *Receiver) receive(milliseconds uint32) (uint32, error) {
	if !receiver.enter() {
		return 0, ErrClosed
	}
	defer receiver.waits.Done()
	received := receivedRecord{version: 1}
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
		return 0, err
	}
	switch Result(int32(uint32(returned))) {
	case ResultOK:
		if received.kind != receivedTask {
			return 0, errNotTask
		}
		return received.taskNumber, nil
	case ResultNoneWaiting:
		return 0, ErrNoTask
	case ResultClosed:
		return 0, ErrClosed
	}
	return 0, check(operation, returned, nil, &failure)
}

// Wait gives the next task in arrival order, waiting up to `timeout` for one (a negative timeout:
// without limit; 0: not at all, as Take): ErrNoTask when none came in that time, ErrClosed once the
// receiver is closed and every task was taken. A Close meanwhile ends the wait.
func (receiver *Receiver) Wait(timeout time.Duration) (uint32, error) {
	if timeout == 0 {
		return receiver.Take()
	}
	milliseconds := uint64(infinite)
	if timeout > 0 {
		milliseconds = uint64((timeout + time.Millisecond - 1) / time.Millisecond)
		if milliseconds >= infinite {
			milliseconds = infinite - 1
		}
	}
	if milliseconds == infinite {
		for {
			task, err := receiver.receive(infinite)
			if err != errNotTask {
				return task, err
			}
		}
	}
	deadline := time.Now().Add(time.Duration(milliseconds) * time.Millisecond)
	for {
		task, err := receiver.receive(uint32(milliseconds))
		if err != errNotTask {
			return task, err
		}
		left := time.Until(deadline)
		if left <= 0 {
			return receiver.Take()
		}
		milliseconds = uint64((left + time.Millisecond - 1) / time.Millisecond)
	}
}

// Take gives the next task without waiting: ErrNoTask when none waits.
func (receiver *Receiver) Take() (uint32, error) {
	for {
		task, err := receiver.receive(0)
		if err != errNotTask {
			return task, err
		}
	}
}

// Tasks is a channel of the tasks in arrival order, closed once the receiver is closed and every task
// was taken. A goroutine of the package's waits for them; while it runs, Wait and Take are not for the
// program's goroutines (they would share the tasks with it).
func (receiver *Receiver) Tasks() <-chan uint32 {
	receiver.channelO.Do(func() {
		receiver.channel = make(chan uint32)
		go func() {
			defer close(receiver.channel)
			for {
				task, err := receiver.Wait(-1)
				if err != nil {
					return // closed (a wait without limit ends no other way)
				}
				select {
				case receiver.channel <- task:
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
	var record struct {
		version      uint32
		handOver     uint32
		otherProcess uint32
		publication  uintptr
	}
	record.version = 1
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
	milliseconds := uint64(0)
	if timeout > 0 {
		milliseconds = uint64((timeout + time.Millisecond - 1) / time.Millisecond)
		if milliseconds >= infinite {
			milliseconds = infinite - 1
		}
	}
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
