//go:build windows

package jumptask

import (
	"fmt"
	"os"
	"path/filepath"
	"sync"
	"syscall"
)

var (
	loadOnce  sync.Once
	loaded    *syscall.DLL
	loadError error
	procs     sync.Map // name -> *syscall.Proc
)

func load() (*syscall.DLL, error) {
	loadOnce.Do(func() {
		path := DLLPath
		if path == "" {
			executable, err := os.Executable()
			if err != nil {
				loadError = fmt.Errorf("jumptask: the executable's folder: %w", err)
				return
			}
			path = filepath.Join(filepath.Dir(executable), "jumptask-owner.dll")
		}
		loaded, loadError = syscall.LoadDLL(path)
		if loadError != nil {
			loadError = fmt.Errorf("jumptask: loading %s: %w", path, loadError)
		}
	})
	return loaded, loadError
}

func proc(name string) (*syscall.Proc, error) {
	if found, ok := procs.Load(name); ok {
		return found.(*syscall.Proc), nil
	}
	dll, err := load()
	if err != nil {
		return nil, err
	}
	found, err := dll.FindProc(name)
	if err != nil {
		return nil, fmt.Errorf("jumptask: %s: %w", name, err)
	}
	procs.Store(name, found)
	return found, nil
}

// call runs the DLL's function `name` with `arguments`, every one 32-bit or pointer-sized (as every
// argument of the interface is): the return register, or the DLL's load failure.
//
//go:uintptrescapes
func call(name string, arguments ...uintptr) (uintptr, error) {
	found, err := proc(name)
	if err != nil {
		return 0, err
	}
	result, _, _ := found.Call(arguments...)
	return result, nil
}
