//go:build !windows

package jumptask

import (
	"errors"
	"testing"
)

// Off Windows every call builds and says it is unsupported, so that a program for several platforms
// can call the package unconditionally.
func TestEveryCallIsUnsupportedOffWindows(t *testing.T) {
	list := &List{Tasks: []Item{{Title: "New window", TaskNumber: 1}}}
	calls := map[string]func() error{
		"Version":               func() error { _, err := Version(); return err },
		"FormatArgument":        func() error { _, err := FormatArgument(1, 0x1A4); return err },
		"FormatStartupArgument": func() error { _, err := FormatStartupArgument(1); return err },
		"Publish":               func() error { _, err := Publish(list, FormRelay, 0x1A4); return err },
		"DeleteList":            func() error { return DeleteList("Example.App") },
		"AddToRecent":           func() error { return AddToRecent("notes.txt", "") },
		"ClearRecent":           func() error { return ClearRecent("") },
		"RegisterFileType": func() error {
			_, err := RegisterFileType(FileType{Extension: ".x", ProgID: "A.x", TypeName: "x"})
			return err
		},
		"UnregisterFileType": func() error {
			_, err := UnregisterFileType(FileType{Extension: ".x", ProgID: "A.x", TypeName: "x"})
			return err
		},
		"ReadStartupTask":     func() error { _, err := ReadStartupTask("app --jump-task=1"); return err },
		"HandOverStartupTask": func() error { _, err := HandOverStartupTask("Example.App", "", 0); return err },
		"HandOverStartup":     func() error { _, err := HandOverStartup("Example.App", StartupOptions{}); return err },
		"NewReceiver": func() error {
			_, err := NewReceiver(ReceiverOptions{AppUserModelID: "Example.App", List: list})
			return err
		},
	}
	for name, run := range calls {
		if err := run(); !errors.Is(err, ErrUnsupported) {
			t.Errorf("%s gave %v, not ErrUnsupported", name, err)
		}
	}
	if text := (&Error{HRESULT: 0x80004001}).SystemMessage(); text != "" {
		t.Errorf("a system message off Windows: %q", text)
	}
}
