// A receiving program for bench/start_to_callback in Go, on the package bindings/go: each task out of
// the receiver's channel sets the event named by JUMPTASK_BENCH_EVENT; its AppUserModelID is
// JUMPTASK_BENCH_APP_ID. It runs until it is ended. It loads jumptask-owner.dll from beside itself.
package main

import (
	"fmt"
	"os"
	"syscall"
	"unsafe"

	"jumptask.example/jumptask"
)

const eventModifyState = 0x0002 // EVENT_MODIFY_STATE

func main() {
	kernel32 := syscall.NewLazyDLL("kernel32.dll")
	name, err := syscall.UTF16PtrFromString(os.Getenv("JUMPTASK_BENCH_EVENT"))
	if err != nil {
		fmt.Fprintln(os.Stderr, "callback receiver:", err)
		os.Exit(2)
	}
	event, _, _ := kernel32.NewProc("OpenEventW").Call(eventModifyState, 0, uintptr(unsafe.Pointer(name)))
	if event == 0 {
		fmt.Fprintln(os.Stderr, "callback receiver: JUMPTASK_BENCH_EVENT names no event")
		os.Exit(2)
	}
	receiver, err := jumptask.NewReceiver(jumptask.ReceiverOptions{AppUserModelID: os.Getenv("JUMPTASK_BENCH_APP_ID")})
	if err != nil {
		fmt.Fprintln(os.Stderr, "callback receiver:", err)
		os.Exit(1)
	}
	setEvent := kernel32.NewProc("SetEvent")
	for range receiver.Items() {
		setEvent.Call(event)
	}
}
