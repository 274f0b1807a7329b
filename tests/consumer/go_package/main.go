// A program that imports the Go package (bindings/go) as any module does, and sees nothing else: the
// relay's tasks through the package's receiver, a publication under Wine's stub, the start-up task
// handed over to the running instance (this program started again), and bad input as Go errors.
//
// Built with CGO_ENABLED=0 for GOOS=windows, GOARCH=386 or amd64, beside jumptask-owner.dll and
// jumptask-relay.exe. Run as
//
//	go_package_consumer.exe                 the checks; "go package consumer: ok" and status 0 when all held
//	go_package_consumer.exe bench ROUNDS    relay start to task out of the channel, ROUNDS times: the median
//	go_package_consumer.exe listen COUNT    for a timing tool that starts the relays itself: prints
//	                                        "argument -JMPTASK:0$<window>", then "callback received at
//	                                        <microseconds since 1970> task <n>" as each of COUNT tasks
//	                                        comes out of the channel (the system's clock)
//	go_package_consumer.exe --jump-task=N   (started by the checks) hands task N over to the first instance
//
// Status 1 when a check failed, 2 for arguments it does not take.
package main

import (
	"errors"
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
	"time"

	"jumptask.example/jumptask"
)

const applicationID = "JumpTaskRelay.Test.GoPackage"

var failures = 0

func check(good bool, format string, values ...interface{}) {
	if !good {
		failures++
		fmt.Printf("go package consumer: FAILED: "+format+"\n", values...)
	}
}

func beside(name string) string {
	executable, err := os.Executable()
	if err != nil {
		fmt.Println("go package consumer: no executable path:", err)
		os.Exit(1)
	}
	return filepath.Join(filepath.Dir(executable), name)
}

// Starts the relay with the argument that names `window`, and waits for it to end.
func relay(task uint32, window uintptr) error {
	argument, err := jumptask.FormatArgument(task, window)
	if err != nil {
		return err
	}
	return exec.Command(beside("jumptask-relay.exe"), argument).Run()
}

// The next task from the channel, or false after `limit` or for anything but a task.
func next(items <-chan jumptask.Received, limit time.Duration) (uint32, bool) {
	select {
	case item, open := <-items:
		return item.Task, open && item.Kind == jumptask.ReceivedTask
	case <-time.After(limit):
		return 0, false
	}
}

// The error as the package's *Error at `step` with `hresult`, its text naming the step.
func checkFailure(err error, what string, step jumptask.Step, hresult uint32) {
	var failure *jumptask.Error
	if !errors.As(err, &failure) {
		check(false, "%s: not a *jumptask.Error: %v", what, err)
		return
	}
	check(failure.Step == step, "%s: %v, not %v (%v)", what, failure.Step, step, err)
	check(failure.HRESULT == hresult, "%s: 0x%08X, not 0x%08X (%v)", what, failure.HRESULT, hresult, err)
	check(errors.Is(err, &jumptask.Error{Step: step}), "%s: errors.Is does not match its step", what)
	check(strings.Contains(err.Error(), step.Text()), "%s: %q does not name %q", what, err.Error(), step.Text())
}

func checks() {
	// The first instance: no task on its command line; its mark kept until it ends.
	startup, err := jumptask.HandOverStartupTask(applicationID, "app.exe", 0)
	check(err == nil && startup.Action == jumptask.StartupRun, "the first start: %v %+v", err, startup)
	if startup != nil {
		defer startup.Release()
	}

	list := &jumptask.List{Tasks: []jumptask.Item{{Title: "Open", TaskNumber: 1}}, AppUserModelID: applicationID}
	receiver, err := jumptask.NewReceiver(jumptask.ReceiverOptions{AppUserModelID: applicationID, List: list})
	if err != nil {
		check(false, "NewReceiver: %v", err)
		return
	}
	window := receiver.Window()
	check(window != 0, "the receiver has no window")
	// The list is published on the DLL's publishing thread: its result once that is done.
	check(receiver.WaitForPublications(10*time.Second) == nil, "the publication never ended")
	checkFailure(receiver.LastPublication(), "the receiver's publication", jumptask.StepSetAppID, 0x80004001)
	// An update is published the same way, and fails the same way.
	check(receiver.Update(&jumptask.List{Tasks: []jumptask.Item{{Title: "Open again", TaskNumber: 2}}}) == nil,
		"Update refused a good list")
	check(receiver.WaitForPublications(10*time.Second) == nil, "the update's publication never ended")
	checkFailure(receiver.LastPublication(), "the update's publication", jumptask.StepSetAppID, 0x80004001)
	err = receiver.Update(&jumptask.List{Tasks: []jumptask.Item{{Title: "", TaskNumber: 3}}})
	check(err != nil, "Update took an item without a title")
	_, err = jumptask.Publish(list, jumptask.FormRelay, window)
	checkFailure(err, "Publish", jumptask.StepSetAppID, 0x80004001)

	// Nothing yet: a take gives ErrNoneWaiting at once, a wait at its time-out.
	_, err = receiver.Take()
	check(errors.Is(err, jumptask.ErrNoneWaiting), "a take with nothing waiting: %v", err)
	start := time.Now()
	_, err = receiver.Wait(100 * time.Millisecond)
	waited := time.Since(start)
	check(errors.Is(err, jumptask.ErrNoneWaiting) && waited >= 80*time.Millisecond && waited < time.Second,
		"a wait of 100 ms with nothing waiting: %v after %v", err, waited)

	// Three tasks by the relay, in order, through the channel.
	tasks := receiver.Items()
	sent := []uint32{3, 0, 4294967294}
	for _, task := range sent {
		check(relay(task, window) == nil, "the relay for task %d did not end well", task)
	}
	for _, task := range sent {
		got, ok := next(tasks, 10*time.Second)
		check(ok && got == task, "task %d arrived as %d (%v)", task, got, ok)
	}

	// A start with a task while this instance runs: handed over, and here.
	second := exec.Command(beside(filepath.Base(os.Args[0])), "--jump-task=7")
	second.Stdout = os.Stdout
	check(second.Run() == nil, "the second start did not hand its task over")
	got, ok := next(tasks, 10*time.Second)
	check(ok && got == 7, "the handed-over task arrived as %d (%v)", got, ok)

	// Bad input.
	missing := beside("no-such-relay.exe")
	_, err = jumptask.Publish(&jumptask.List{Tasks: list.Tasks, RelayPath: missing}, jumptask.FormRelay, window)
	checkFailure(err, "a missing relay", jumptask.StepCheckRelayPath, 0x80070002)
	var failure *jumptask.Error
	check(errors.As(err, &failure) && strings.EqualFold(failure.Path, missing), "the missing relay's path: %v", err)
	_, err = jumptask.FormatArgument(4294967295, window)
	check(errors.Is(err, &jumptask.Error{Result: jumptask.ResultInvalidArgument}), "task 4294967295: %v", err)
	_, err = jumptask.Publish(&jumptask.List{Tasks: []jumptask.Item{{Title: "None", TaskNumber: 4294967295}}},
		jumptask.FormRelay, window)
	check(errors.As(err, &failure) && failure.Step == jumptask.StepFormatArgument && failure.Item == 0,
		"an item of task 4294967295: %v", err)
	read, err := jumptask.ReadStartupTask("app.exe --jump-task=4294967295")
	check(err == nil && read.Kind == jumptask.StartupTaskMalformed && read.Fault == jumptask.FaultOutOfRange, "--jump-task=4294967295: %+v %v",
		read, err)
	_, err = jumptask.NewReceiver(jumptask.ReceiverOptions{AppUserModelID: applicationID})
	checkFailure(err, "a second receiver", jumptask.StepAlreadyInProcess, 0x800700B7)
	_, err = jumptask.NewReceiver(jumptask.ReceiverOptions{AppUserModelID: "a\x00b"})
	check(errors.Is(err, &jumptask.Error{Result: jumptask.ResultInvalidArgument}), "an ID with a U+0000: %v", err)

	// Closing ends the channel; the receiver says so from then on.
	closed, err := receiver.Close()
	// No other instance takes the list: the application form is published, and fails as Wine's stub does.
	check(closed.HandOver == jumptask.HandOverApplicationFormFailed, "Close handed the list over as %v", closed.HandOver)
	checkFailure(err, "Close's application form", jumptask.StepSetAppID, 0x80004001)
	again, errAgain := receiver.Close()
	check(again == closed && errAgain == err, "closing again gives another result: %+v %v", again, errAgain)
	_, open := next(tasks, 10*time.Second)
	check(!open, "the channel stays open after Close")
	_, err = receiver.Wait(time.Second)
	check(errors.Is(err, jumptask.ErrClosed), "a wait after Close: %v", err)
}

// The second start: hands its task to the first instance, which must take it.
func handOver() int {
	startup, err := jumptask.HandOverStartupTask(applicationID, "", 0)
	if err != nil || startup.Action != jumptask.StartupHandedOver {
		fmt.Printf("go package consumer: FAILED: the second start: %v %+v\n", err, startup)
		return 1
	}
	return 0
}

// Relay start (just before exec's Start) to the task out of the channel, `rounds` times after a warm-up:
// the median, the best and the quartiles, in milliseconds.
func bench(rounds int) int {
	receiver, err := jumptask.NewReceiver(jumptask.ReceiverOptions{AppUserModelID: applicationID + ".Bench"})
	if err != nil {
		fmt.Println("go package consumer:", err)
		return 1
	}
	defer receiver.Close()
	tasks := receiver.Items()
	argument, _ := jumptask.FormatArgument(5, receiver.Window())
	times := make([]float64, 0, rounds)
	for round := 0; round <= rounds; round++ { // round 0 warms up
		start := time.Now()
		command := exec.Command(beside("jumptask-relay.exe"), argument)
		if err := command.Start(); err != nil {
			fmt.Println("go package consumer:", err)
			return 1
		}
		if _, ok := next(tasks, 10*time.Second); !ok {
			fmt.Println("go package consumer: no task")
			return 1
		}
		elapsed := time.Since(start)
		command.Wait()
		if round > 0 {
			times = append(times, float64(elapsed.Microseconds())/1000)
		}
	}
	sort.Float64s(times)
	fmt.Printf("  go package  median %7.2f ms   best %7.2f ms   quartiles %.2f and %.2f ms   (%d rounds)\n",
		times[len(times)/2], times[0], times[len(times)/4], times[len(times)*3/4], rounds)
	return 0
}

// Prints the argument for the receiver's window, then the time each task comes out of the channel.
func listen(count int) int {
	receiver, err := jumptask.NewReceiver(jumptask.ReceiverOptions{AppUserModelID: applicationID + ".Listen"})
	if err != nil {
		fmt.Println("go package consumer:", err)
		return 1
	}
	defer receiver.Close()
	argument, err := jumptask.FormatArgument(0, receiver.Window())
	if err != nil {
		fmt.Println("go package consumer:", err)
		return 1
	}
	fmt.Println("argument", argument)
	items := receiver.Items()
	for left := count; left > 0; left-- {
		item := <-items
		fmt.Printf("callback received at %d task %d\n", time.Now().UnixMicro(), item.Task)
	}
	return 0
}

func main() {
	switch {
	case len(os.Args) == 1:
		checks()
		if failures > 0 {
			os.Exit(1)
		}
		fmt.Println("go package consumer: ok")
	case len(os.Args) == 2 && strings.HasPrefix(os.Args[1], "--jump-task="):
		os.Exit(handOver())
	case len(os.Args) == 3 && os.Args[1] == "listen":
		count, err := strconv.Atoi(os.Args[2])
		if err != nil || count < 1 {
			fmt.Println("go package consumer: listen COUNT: a positive whole number")
			os.Exit(2)
		}
		os.Exit(listen(count))
	case len(os.Args) == 3 && os.Args[1] == "bench":
		rounds, err := strconv.Atoi(os.Args[2])
		if err != nil || rounds < 1 {
			fmt.Println("go package consumer: bench ROUNDS: a positive whole number")
			os.Exit(2)
		}
		os.Exit(bench(rounds))
	default:
		fmt.Println("go package consumer: usage: go_package_consumer.exe [bench ROUNDS | listen COUNT | --jump-task=N]")
		os.Exit(2)
	}
}
