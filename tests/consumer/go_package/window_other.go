//go:build !windows

package main

// Off Windows there is no instance to find: the checks run on Windows only.
func receiverWindow(appUserModelID string) uintptr {
	return 0
}
