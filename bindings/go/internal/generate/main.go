// Command generate writes the package's numbers from the C interface's headers, so that none is copied
// by hand: every enumeration of <jumptask/enumerations.h> and the result codes of <jumptask/jumptask.h>
// as Go types with their constants, String and Text; the plain integer constants of jumptask.h; and
// the table JUMPTASK_LAYOUTS as compile-time checks of the package's records, so that a record or a
// field that differs from the header on this architecture does not compile.
//
// Usage (from the module's folder; go generate runs the first):
//
//	go run ./internal/generate [-include DIR] [-output FILE]
//	go run ./internal/generate -check [-include DIR] [-output FILE]
//
// -include is the folder holding jumptask/jumptask.h (default ../../include, the project's); -output
// the file to write (default numbers_generated.go). -check writes nothing and exits 1 when the file
// is not what the headers give. A table the generator does not know fails it: name its Go type below.
package main

import (
	"bytes"
	"flag"
	"fmt"
	"go/format"
	"os"
	"path/filepath"
	"regexp"
	"strconv"
	"strings"
)

// Each table of enumerations.h, with the Go type it becomes and its constants' prefix. The rows'
// C names give the constants (SET_APP_ID: StepSetAppID), as the C interface's constants are named.
var tables = []struct {
	table, goType, base, prefix, about string
}{
	{"JUMPTASK_RESULTS", "Result", "int32", "Result", "a result code of the C interface (jumptask_result)"},
	{"JUMPTASK_STEPS", "Step", "uint32", "Step", "a step an operation can fail at: one numbering for publishing, the receiver, a start and the files"},
	{"JUMPTASK_FORMS", "Form", "uint32", "Form", "what a Jump List's items start"},
	{"JUMPTASK_KNOWN_CATEGORIES", "Known", "uint32", "Known", "one of the shell's own categories, or KnownNone for a custom one"},
	{"JUMPTASK_LEFT_OUT_REASONS", "LeftOutReason", "uint32", "LeftOut", "why a category was left out of an otherwise published list"},
	{"JUMPTASK_HAND_OVERS", "HandOver", "uint32", "HandOver", "what closing a receiver did with the list"},
	{"JUMPTASK_STARTUP_TASK_KINDS", "StartupKind", "uint32", "StartupTask", "the task a start carries on its command line"},
	{"JUMPTASK_STARTUP_TASK_FAULTS", "StartupFault", "uint32", "Fault", "what is wrong with a malformed --jump-task"},
	{"JUMPTASK_STARTUP_ACTIONS", "StartupAction", "uint32", "Startup", "what a start should do"},
	{"JUMPTASK_SECOND_STARTS", "SecondStartOutcome", "uint32", "SecondStart", "how a start's whole command line fared with the running instance"},
	{"JUMPTASK_RECEIVED_KINDS", "ReceivedKind", "uint32", "Received", "what a receiver's queue gives: a task, another start, a publication's notice"},
	{"JUMPTASK_DELIVERIES", "Delivery", "uint32", "Delivery", "how a receiver hands what arrives to the program"},
	{"JUMPTASK_CATEGORY_KINDS", "CategoryKind", "uint32", "CategoryKind", "what a category of a list is, as the shell got it"},
}

// Words the C names hold that Go writes in capitals.
var initialisms = map[string]string{"ID": "ID", "OK": "OK"}

type row struct {
	constant string
	value    uint64
	text     string
}

func main() {
	include := flag.String("include", filepath.Join("..", "..", "include"), "the folder holding jumptask/jumptask.h")
	output := flag.String("output", "numbers_generated.go", "the file to write")
	check := flag.Bool("check", false, "only check that the file is what the headers give")
	flag.Usage = func() {
		fmt.Fprintln(os.Stderr, "usage: go run ./internal/generate [-check] [-include DIR] [-output FILE]")
		flag.PrintDefaults()
	}
	flag.Parse()
	if flag.NArg() != 0 {
		flag.Usage()
		os.Exit(2)
	}
	code, err := generate(*include)
	if err != nil {
		fmt.Fprintln(os.Stderr, "generate:", err)
		os.Exit(1)
	}
	if *check {
		existing, err := os.ReadFile(*output)
		if err != nil || !bytes.Equal(existing, code) {
			fmt.Fprintf(os.Stderr, "generate: %s is not what %s gives: run go generate in bindings/go\n", *output, *include)
			os.Exit(1)
		}
		return
	}
	if err := os.WriteFile(*output, code, 0o644); err != nil {
		fmt.Fprintln(os.Stderr, "generate:", err)
		os.Exit(1)
	}
}

// The header with each continued line joined to the next, so that a table is one line.
func logicalLines(text string) []string {
	text = strings.ReplaceAll(text, "\r\n", "\n")
	return strings.Split(strings.ReplaceAll(text, "\\\n", " "), "\n")
}

var (
	tableLine   = regexp.MustCompile(`^#define (JUMPTASK_[A-Z_]+)\(X\)(.*)$`)
	commentText = regexp.MustCompile(`/\*.*?\*/`)
	rowPattern  = regexp.MustCompile(`X\(\s*(?:\w+\s*,\s*)?(\w+)\s*,\s*(\d+)\s*,\s*"((?:[^"\\]|\\.)*)"\s*\)`)
	layoutLine  = regexp.MustCompile(`^#define JUMPTASK_LAYOUTS\(RECORD, FIELD\)(.*)$`)
	layoutRow   = regexp.MustCompile(`(RECORD|FIELD)\(([^)]*)\)`)
	numberLine  = regexp.MustCompile(`^#define JUMPTASK_([A-Z0-9_]+) +(0x[0-9A-Fa-f]+|\d+)u?\s*(/\*.*\*/)?\s*$`)
	placeLine   = regexp.MustCompile(`^#define JUMPTASK_([A-Z0-9_]+) +\(\(size_t\)-(\d+)\)\s*$`)
)

func readTables(text string) (map[string][]row, error) {
	found := map[string][]row{}
	for _, line := range logicalLines(text) {
		match := tableLine.FindStringSubmatch(line)
		if match == nil || match[1] == "JUMPTASK_LAYOUTS" {
			continue
		}
		var rows []row
		for _, part := range rowPattern.FindAllStringSubmatch(commentText.ReplaceAllString(match[2], " "), -1) {
			value, err := strconv.ParseUint(part[2], 10, 32)
			if err != nil {
				return nil, fmt.Errorf("%s: %s is not a number", match[1], part[2])
			}
			text, err := strconv.Unquote(`"` + part[3] + `"`)
			if err != nil {
				return nil, fmt.Errorf("%s: the text %q", match[1], part[3])
			}
			rows = append(rows, row{constant: part[1], value: value, text: text})
		}
		if len(rows) == 0 {
			return nil, fmt.Errorf("the table %s has no rows", match[1])
		}
		found[match[1]] = rows
	}
	return found, nil
}

// SET_APP_ID as SetAppID; an all-capital word of initialisms stays whole.
func goWords(constant string) string {
	var name strings.Builder
	for _, word := range strings.Split(constant, "_") {
		if word == "" {
			continue
		}
		if initial, ok := initialisms[word]; ok {
			name.WriteString(initial)
			continue
		}
		name.WriteString(word[:1] + strings.ToLower(word[1:]))
	}
	return name.String()
}

// jumptask_receiver_options as receiverOptionsRecord; app_user_model_id as appUserModelID.
func goField(snake string) string {
	name := goWords(strings.ToUpper(snake))
	for initial := range initialisms {
		if strings.HasPrefix(name, initial) {
			return strings.ToLower(initial) + name[len(initial):]
		}
	}
	return strings.ToLower(name[:1]) + name[1:]
}

func goRecord(record string) (string, error) {
	rest := strings.TrimPrefix(record, "jumptask_")
	if rest == record {
		return "", fmt.Errorf("JUMPTASK_LAYOUTS: %s is not a jumptask_ record", record)
	}
	return goField(rest) + "Record", nil
}

func generate(include string) ([]byte, error) {
	read := func(name string) (string, error) {
		text, err := os.ReadFile(filepath.Join(include, "jumptask", name))
		return string(text), err
	}
	interfaceText, err := read("jumptask.h")
	if err != nil {
		return nil, err
	}
	enumerationText, err := read("enumerations.h")
	if err != nil {
		return nil, err
	}
	found, err := readTables(enumerationText)
	if err != nil {
		return nil, err
	}
	results, err := readTables(interfaceText)
	if err != nil {
		return nil, err
	}
	if results["JUMPTASK_RESULTS"] == nil {
		return nil, fmt.Errorf("jumptask.h has no JUMPTASK_RESULTS")
	}
	found["JUMPTASK_RESULTS"] = results["JUMPTASK_RESULTS"]
	known := map[string]bool{}
	for _, table := range tables {
		known[table.table] = true
	}
	for name := range found {
		if !known[name] {
			return nil, fmt.Errorf("the table %s has no Go type: name one in internal/generate", name)
		}
	}

	var code strings.Builder
	code.WriteString("// Code generated by internal/generate from include/jumptask/jumptask.h and include/jumptask/enumerations.h; DO NOT EDIT.\n\n")
	code.WriteString("package jumptask\n\nimport (\n\t\"strconv\"\n\t\"unsafe\"\n)\n")
	for _, table := range tables {
		rows := found[table.table]
		if rows == nil {
			return nil, fmt.Errorf("no table %s in the headers", table.table)
		}
		fmt.Fprintf(&code, "\n// %s is %s.\ntype %s %s\n\nconst (\n", table.goType, table.about, table.goType, table.base)
		names := make([]string, len(rows))
		for index, row := range rows {
			names[index] = table.prefix + goWords(row.constant)
			fmt.Fprintf(&code, "\t%s %s = %d // %s\n", names[index], table.goType, row.value, row.text)
		}
		code.WriteString(")\n")
		fmt.Fprintf(&code, "\n// String is the constant's name (%q); for a number no constant has, %s(N).\n", names[0], table.goType)
		fmt.Fprintf(&code, "func (value %s) String() string {\n\tswitch value {\n", table.goType)
		for index := range rows {
			fmt.Fprintf(&code, "\tcase %s:\n\t\treturn %q\n", names[index], names[index])
		}
		fmt.Fprintf(&code, "\t}\n\treturn \"%s(\" + strconv.FormatInt(int64(value), 10) + \")\"\n}\n", table.goType)
		fmt.Fprintf(&code, "\n// Text is the header's text for the value, for a log (%q); \"\" for a number no constant has.\n", rows[0].text)
		fmt.Fprintf(&code, "func (value %s) Text() string {\n\tswitch value {\n", table.goType)
		for index, row := range rows {
			fmt.Fprintf(&code, "\tcase %s:\n\t\treturn %q\n", names[index], row.text)
		}
		code.WriteString("\t}\n\treturn \"\"\n}\n")
		fmt.Fprintf(&code, "\n// Every %s the header has, in its order.\nvar all%ss = []%s{", table.goType, table.goType, table.goType)
		code.WriteString(strings.Join(names, ", "))
		code.WriteString("}\n")
	}

	code.WriteString("\n// The plain numbers of jumptask.h.\nconst (\n")
	count := 0
	for _, line := range logicalLines(interfaceText) {
		if match := numberLine.FindStringSubmatch(line); match != nil {
			fmt.Fprintf(&code, "\t%s = %s\n", goField(strings.ToLower(match[1])), match[2])
			count++
		} else if match := placeLine.FindStringSubmatch(line); match != nil {
			number, _ := strconv.Atoi(match[2])
			fmt.Fprintf(&code, "\t%s = ^uintptr(%d)\n", goField(strings.ToLower(match[1])), number-1)
			count++
		}
	}
	code.WriteString(")\n")
	if count == 0 {
		return nil, fmt.Errorf("jumptask.h has no plain numbers")
	}

	code.WriteString(`
// JUMPTASK_LAYOUTS against the package's records: each line indexes a one-element array with the
// difference between the record's size or field's offset here and in the header (x86's with 4-byte
// pointers, x64's with 8-byte ones), and does not compile unless it is 0.
const pointerWidth = unsafe.Sizeof(uintptr(0)) / 8 // 0 with 4-byte pointers, 1 with 8-byte ones

var layoutIs [1]struct{}

var (
`)
	layoutCount := 0
	for _, line := range logicalLines(interfaceText) {
		match := layoutLine.FindStringSubmatch(line)
		if match == nil {
			continue
		}
		for _, part := range layoutRow.FindAllStringSubmatch(match[1], -1) {
			fields := strings.Split(part[2], ",")
			for index := range fields {
				fields[index] = strings.TrimSpace(fields[index])
			}
			record, err := goRecord(fields[0])
			if err != nil {
				return nil, err
			}
			var what string
			var numbers []string
			switch {
			case part[1] == "RECORD" && len(fields) == 3:
				// The stride of an array, which go vet's type checker (Go 1.19) gives with the trailing
				// padding that its Sizeof of a struct leaves out, and the compiler gives as Sizeof.
				what, numbers = fmt.Sprintf("(unsafe.Sizeof([2]%s{})-unsafe.Sizeof([1]%s{}))", record, record), fields[1:]
			case part[1] == "FIELD" && len(fields) == 4:
				what, numbers = fmt.Sprintf("unsafe.Offsetof(%s{}.%s)", record, goField(fields[1])), fields[2:]
			default:
				return nil, fmt.Errorf("JUMPTASK_LAYOUTS: %s(%s)", part[1], part[2])
			}
			x86, err := strconv.ParseUint(numbers[0], 10, 32)
			if err != nil {
				return nil, fmt.Errorf("JUMPTASK_LAYOUTS: %s", part[2])
			}
			x64, err := strconv.ParseUint(numbers[1], 10, 32)
			if err != nil || x64 < x86 {
				return nil, fmt.Errorf("JUMPTASK_LAYOUTS: %s", part[2])
			}
			fmt.Fprintf(&code, "\t_ = layoutIs[%s-(%d+%d*pointerWidth)] // %s\n", what, x86, x64-x86, strings.Join(fields, " "))
			layoutCount++
		}
	}
	code.WriteString(")\n")
	if layoutCount == 0 {
		return nil, fmt.Errorf("jumptask.h has no JUMPTASK_LAYOUTS")
	}
	formatted, err := format.Source([]byte(code.String()))
	if err != nil {
		return nil, fmt.Errorf("the generated code: %v", err)
	}
	return formatted, nil
}
