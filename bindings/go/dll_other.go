//go:build !windows

package jumptask

// call fails on every platform but Windows, where the DLL lives: each function of the package gives
// ErrUnsupported there, so that a program for several platforms builds and decides at run time.
func call(name string, arguments ...uintptr) (uintptr, error) {
	return 0, ErrUnsupported
}
