package jumptask

import (
	"bytes"
	"os"
	"os/exec"
	"path/filepath"
	"testing"
)

// Every enumeration prints as its constant's name, and a number no constant has as Type(N): what %v
// shows in a log.
func TestEnumerationsPrintTheirNames(t *testing.T) {
	for _, row := range []struct {
		value interface{ String() string }
		name  string
	}{
		{ResultOK, "ResultOK"}, {ResultInvalidArgument, "ResultInvalidArgument"}, {Result(-3), "Result(-3)"},
		{StepSetAppID, "StepSetAppID"}, {StepCheckRelayPath, "StepCheckRelayPath"}, {Step(55), "Step(55)"},
		{FormApplication, "FormApplication"}, {KnownFrequent, "KnownFrequent"},
		{LeftOutNotRegistered, "LeftOutNotRegistered"}, {HandOverApplicationForm, "HandOverApplicationForm"},
		{StartupTaskGiven, "StartupTaskGiven"}, {FaultValueForm, "FaultValueForm"},
		{StartupHandedOver, "StartupHandedOver"}, {SecondStartNotAnswering, "SecondStartNotAnswering"},
		{ReceivedSecondStart, "ReceivedSecondStart"}, {ReceivedKind(9), "ReceivedKind(9)"},
	} {
		if got := row.value.String(); got != row.name {
			t.Errorf("%#v prints as %q, not %q", row.value, got, row.name)
		}
	}
}

// Text is the header's text for a log; the numbers are the header's.
func TestEnumerationsCarryTheHeadersNumbersAndTexts(t *testing.T) {
	for _, row := range []struct {
		value  uint32
		wanted uint32
		text   string
		got    string
	}{
		{uint32(StepSetAppID), 8, "SetAppID", StepSetAppID.Text()},
		{uint32(StepForeignFileType), 105, "another application's file type", StepForeignFileType.Text()},
		{uint32(StartupMalformedTask), 3, "the task is malformed", StartupMalformedTask.Text()},
		{uint32(SecondStartDeclined), 4, "the running instance refused or declined it", SecondStartDeclined.Text()},
		{uint32(ResultClosed), 10, "the receiver is closed and every item was taken", ResultClosed.Text()},
		{uint32(Step(55)), 55, "", Step(55).Text()},
	} {
		if row.value != row.wanted || row.got != row.text {
			t.Errorf("%d %q, wanted %d %q", row.value, row.got, row.wanted, row.text)
		}
	}
	if len(Steps()) < 50 || Steps()[0] != StepNone {
		t.Errorf("Steps() gives %v", Steps())
	}
}

// The committed numbers are what the headers give: a header changed without `go generate` fails here
// (and the project's build fails on it too). Skipped where the module is used without the project.
func TestTheGeneratedNumbersAreTheHeaders(t *testing.T) {
	include := filepath.Join("..", "..", "include")
	if _, err := os.Stat(filepath.Join(include, "jumptask", "jumptask.h")); err != nil {
		t.Skip("the project's headers are not beside the module")
	}
	output := filepath.Join(t.TempDir(), "numbers.go")
	command := exec.Command("go", "run", "./internal/generate", "-include", include, "-output", output)
	command.Env = append(os.Environ(), "GOOS=", "GOARCH=")
	if log, err := command.CombinedOutput(); err != nil {
		t.Skipf("the generator does not run here (a cross-built test): %v %s", err, log)
	}
	made, err := os.ReadFile(output)
	if err != nil {
		t.Fatal(err)
	}
	committed, err := os.ReadFile("numbers_generated.go")
	if err != nil || !bytes.Equal(made, committed) {
		t.Errorf("numbers_generated.go is not what the headers give: run go generate")
	}
}

// Texts travel as UTF-16 with their 0, and one holding a U+0000 is refused before any call.
func TestTextsAreUTF16AndAZeroIsRefused(t *testing.T) {
	for _, value := range []string{"App\x00Id", "\x00", "end\x00"} {
		if _, err := wide(value); err == nil {
			t.Errorf("%q was taken", value)
		}
	}
	for _, value := range []string{"a", "Ünïcode", "𝄞 clef", "C:\\A B\\app.exe"} {
		text, err := wide(value)
		if err != nil || wideAt(text) != value {
			t.Errorf("%q came back as %q (%v)", value, wideAt(text), err)
		}
	}
	if text, err := wide(""); text != nil || err != nil {
		t.Errorf("the empty text is not the default (null): %v %v", text, err)
	}
}
