package main

import (
	"syscall"
	"time"
	"unsafe"
)

// The receiver window of the instance of `appUserModelID`, as its later starts find it; 0 after 20 s.
func receiverWindow(appUserModelID string) uintptr {
	find := syscall.NewLazyDLL("user32.dll").NewProc("FindWindowExW")
	class, _ := syscall.UTF16PtrFromString("jumptask.receiver")
	title, _ := syscall.UTF16PtrFromString("jumptask.instance." + appUserModelID)
	const messageOnly = ^uintptr(2) // HWND_MESSAGE, (HWND)-3
	for wait := 0; wait < 200; wait++ {
		if window, _, _ := find.Call(messageOnly, 0, uintptr(unsafe.Pointer(class)), uintptr(unsafe.Pointer(title))); window != 0 {
			return window
		}
		time.Sleep(100 * time.Millisecond)
	}
	return 0
}
