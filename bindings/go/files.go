package jumptask

import "unsafe"

// AddToRecent records the existing file `path` as opened by the application `appUserModelID` ("": the
// process's own), for its Recent category and the user's Recent Items: StepCheckFile for a path that
// names no file. The shell itself says nothing of what it kept.
func AddToRecent(path, appUserModelID string) error {
	file, err := wide(path)
	if err != nil {
		return err
	}
	id, err := wide(appUserModelID)
	if err != nil {
		return err
	}
	failure := newErrorRecord()
	returned, err := call("jumptask_add_to_recent", uintptr(unsafe.Pointer(file)), uintptr(unsafe.Pointer(id)),
		uintptr(unsafe.Pointer(&failure)))
	keepAlive(file, id)
	return check("AddToRecent", returned, err, &failure)
}

// ClearRecent removes the entries of the application `appUserModelID` ("": the process's own) from its
// Recent and Frequent categories, and nothing of the user's other Recent Items.
func ClearRecent(appUserModelID string) error {
	id, err := wide(appUserModelID)
	if err != nil {
		return err
	}
	failure := newErrorRecord()
	returned, err := call("jumptask_clear_recent", uintptr(unsafe.Pointer(id)), uintptr(unsafe.Pointer(&failure)))
	keepAlive(id)
	return check("ClearRecent", returned, err, &failure)
}

// FileType is a file type registered for the current user, under HKEY_CURRENT_USER\Software\Classes
// (include/jumptask/file_types.h says what is written): the shell keeps a file in the application's
// Recent, and takes a file item in its list, only for a type the application is registered for.
type FileType struct {
	Extension       string // with its dot: ".proj"
	ProgID          string // "Vendor.App.proj"
	TypeName        string // "Example project"
	AppUserModelID  string // optional: the ID the application runs and publishes its list with
	ApplicationPath string // optional: default the process's executable
	TakeOver        bool   // take the extension over when another ProgID holds it
	// ThroughOpener: its files open through jumptask-opener.exe, which hands a file opened while the
	// application runs to its second-start callback without a second start (needs AppUserModelID).
	ThroughOpener bool
	OpenerPath    string // optional: default jumptask-opener.exe beside the application
}

type fileTypeRecord struct {
	version         uint32
	extension       *uint16
	progID          *uint16
	typeName        *uint16
	appUserModelID  *uint16
	applicationPath *uint16
	flags           uint32
	openerPath      *uint16
}

// The registration's values written (registering) or removed (unregistering) by the DLL's `name`.
func (fileType *FileType) apply(operation, name string) (int, error) {
	record := fileTypeRecord{version: fileTypeVersion}
	if fileType.TakeOver {
		record.flags |= fileTypeTakeOver
	}
	if fileType.ThroughOpener {
		record.flags |= fileTypeThroughOpener
	}
	var err error
	for _, field := range []struct {
		to   **uint16
		from string
	}{
		{&record.extension, fileType.Extension}, {&record.progID, fileType.ProgID}, {&record.typeName, fileType.TypeName},
		{&record.appUserModelID, fileType.AppUserModelID}, {&record.applicationPath, fileType.ApplicationPath},
		{&record.openerPath, fileType.OpenerPath},
	} {
		if *field.to, err = wide(field.from); err != nil {
			return 0, err
		}
	}
	var changed uintptr
	failure := newErrorRecord()
	returned, err := call(name, uintptr(unsafe.Pointer(&record)), uintptr(unsafe.Pointer(&changed)),
		uintptr(unsafe.Pointer(&failure)))
	keepAlive(&record)
	return int(changed), check(operation, returned, err, &failure)
}

// RegisterFileType writes the registration, leaving alone what is already as it should be: `changed`
// is the number of values written, 0 on a second run. An extension another ProgID holds is refused
// (StepForeignFileType) and nothing written, unless TakeOver; a bad field is StepCheckRegistration.
func RegisterFileType(fileType FileType) (changed int, err error) {
	return fileType.apply("RegisterFileType", "jumptask_register_file_type")
}

// UnregisterFileType removes exactly what registering writes, each value only while it holds what
// registering wrote: `changed` is the number of values removed.
func UnregisterFileType(fileType FileType) (changed int, err error) {
	return fileType.apply("UnregisterFileType", "jumptask_unregister_file_type")
}
