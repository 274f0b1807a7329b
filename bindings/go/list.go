package jumptask

import (
	"unsafe"
)

// Item is one entry of a category or the Tasks: a task the relay delivers, or a file (FilePath, in a
// custom category only), or a separator (in the Tasks only). See include/jumptask/jump_list.h.
type Item struct {
	Title       string // required but for a separator; may be "@app.dll,-102"
	Description string // the tooltip
	TaskNumber  uint32 // what the relay delivers; 4294967295 is refused
	// The application form's arguments (default "--jump-task=<task>"), working directory and icon
	// (default the application's executable).
	ApplicationArguments string
	WorkingDirectory     string
	IconPath             string
	IconIndex            int32
	// In the relay form too, the item starts the application ("New window in a new process").
	AlwaysStartsApplication bool
	Separator               bool
	FilePath                string // a file the shell opens with its own program, instead of a task
}

// Category is a custom category (Title and Items), or the shell's Recent or Frequent (Known, no title,
// no items).
type Category struct {
	Title string
	Items []Item
	Known Known
}

// List is a whole Jump List: categories above the Tasks.
type List struct {
	Tasks      []Item
	Categories []Category
	// Optional: the process's own ID, jumptask-relay.exe beside the application, the process's
	// executable.
	AppUserModelID  string
	RelayPath       string
	ApplicationPath string
}

type itemRecord struct {
	title                *uint16
	description          *uint16
	taskNumber           uint32
	applicationArguments *uint16
	workingDirectory     *uint16
	iconPath             *uint16
	iconIndex            int32
	flags                uint32
	filePath             *uint16
}

type categoryRecord struct {
	title     *uint16
	items     *itemRecord
	itemCount uintptr
	known     uint32
}

type listRecord struct {
	version         uint32
	tasks           *itemRecord
	taskCount       uintptr
	categories      *categoryRecord
	categoryCount   uintptr
	appUserModelID  *uint16
	relayPath       *uint16
	applicationPath *uint16
}

type itemPlaceRecord struct {
	category uintptr
	item     uintptr
}

type leftOutRecord struct {
	category uintptr
	reason   uint32
	item     uintptr
}

type publicationRecord struct {
	version         uint32
	slots           uint32
	removed         *itemPlaceRecord
	removedCapacity uintptr
	removedCount    uintptr
	leftOut         *leftOutRecord
	leftOutCapacity uintptr
	leftOutCount    uintptr
}

// The list as the DLL reads it; the records point into Go memory that the caller keeps alive for the
// call (keepAlive).
func (list *List) record() (*listRecord, error) {
	made := &listRecord{version: listVersion}
	var err error
	items := func(from []Item) (*itemRecord, error) {
		if len(from) == 0 {
			return nil, nil
		}
		records := make([]itemRecord, len(from))
		for index, item := range from {
			record := &records[index]
			record.taskNumber = item.TaskNumber
			record.iconIndex = item.IconIndex
			if item.AlwaysStartsApplication {
				record.flags |= itemAlwaysStartsApplication
			}
			if item.Separator {
				record.flags |= itemSeparator
			}
			for _, field := range []struct {
				to   **uint16
				from string
			}{
				{&record.title, item.Title}, {&record.description, item.Description},
				{&record.applicationArguments, item.ApplicationArguments},
				{&record.workingDirectory, item.WorkingDirectory}, {&record.iconPath, item.IconPath},
				{&record.filePath, item.FilePath},
			} {
				if *field.to, err = wide(field.from); err != nil {
					return nil, err
				}
			}
		}
		return &records[0], nil
	}
	if made.tasks, err = items(list.Tasks); err != nil {
		return nil, err
	}
	made.taskCount = uintptr(len(list.Tasks))
	if len(list.Categories) > 0 {
		categories := make([]categoryRecord, len(list.Categories))
		for index, category := range list.Categories {
			if categories[index].title, err = wide(category.Title); err != nil {
				return nil, err
			}
			if categories[index].items, err = items(category.Items); err != nil {
				return nil, err
			}
			categories[index].itemCount = uintptr(len(category.Items))
			categories[index].known = uint32(category.Known)
		}
		made.categories = &categories[0]
		made.categoryCount = uintptr(len(categories))
	}
	for _, field := range []struct {
		to   **uint16
		from string
	}{
		{&made.appUserModelID, list.AppUserModelID}, {&made.relayPath, list.RelayPath},
		{&made.applicationPath, list.ApplicationPath},
	} {
		if *field.to, err = wide(field.from); err != nil {
			return nil, err
		}
	}
	return made, nil
}

// ItemPlace is an item's place in a list: its category (TasksCategory, or the category's index) and
// its index there.
type ItemPlace struct {
	Category int
	Item     int
}

// LeftOut is a category left out of an otherwise published list, and why; Item is the category's first
// file item for LeftOutNotRegistered, -1 otherwise.
type LeftOut struct {
	Category int
	Reason   LeftOutReason
	Item     int
}

// Publication is what a publication did besides failing or not.
type Publication struct {
	Slots   uint32      // what the shell said the list shows
	Removed []ItemPlace // the items the user removed, left out: stop offering them
	LeftOut []LeftOut   // the categories left out
}

// Room for what a publication reports: a place for every item, a record for every category.
func (list *List) publicationRoom() (publicationRecord, []itemPlaceRecord, []leftOutRecord) {
	items := len(list.Tasks)
	for _, category := range list.Categories {
		items += len(category.Items)
	}
	removed := make([]itemPlaceRecord, items+1)
	leftOut := make([]leftOutRecord, len(list.Categories)+1)
	return publicationRecord{version: publicationVersion, removed: &removed[0], removedCapacity: uintptr(len(removed)),
		leftOut: &leftOut[0], leftOutCapacity: uintptr(len(leftOut))}, removed, leftOut
}

func publicationOf(record *publicationRecord, removed []itemPlaceRecord, leftOut []leftOutRecord) Publication {
	made := Publication{Slots: record.slots}
	for index := 0; index < int(record.removedCount) && index < len(removed); index++ {
		made.Removed = append(made.Removed, ItemPlace{Category: place(removed[index].category), Item: place(removed[index].item)})
	}
	for index := 0; index < int(record.leftOutCount) && index < len(leftOut); index++ {
		entry := leftOut[index]
		made.LeftOut = append(made.LeftOut, LeftOut{Category: place(entry.category), Reason: LeftOutReason(entry.reason),
			Item: place(entry.item)})
	}
	return made
}

// Publish publishes the list in `form`: FormRelay, whose items start the relay for `window` (a
// receiver's Window()), or FormApplication, whose items start the application. The error names the
// step that failed (under Wine, whose destination list is a stub: StepSetAppID, 0x80004001); a list
// the checks refuse names its category and item.
func Publish(list *List, form Form, window uintptr) (Publication, error) {
	record, err := list.record()
	if err != nil {
		return Publication{}, err
	}
	publication, removed, leftOut := list.publicationRoom()
	failure := newErrorRecord()
	returned, err := call("jumptask_publish_list", uintptr(unsafe.Pointer(record)), uintptr(form), window,
		uintptr(unsafe.Pointer(&publication)), uintptr(unsafe.Pointer(&failure)))
	keepAlive(record, list, removed, leftOut)
	if err := check("Publish", returned, err, &failure); err != nil {
		return Publication{}, err
	}
	return publicationOf(&publication, removed, leftOut), nil
}

// DeleteList removes the Jump List of `appUserModelID` ("": the process's own).
func DeleteList(appUserModelID string) error {
	id, err := wide(appUserModelID)
	if err != nil {
		return err
	}
	failure := newErrorRecord()
	returned, err := call("jumptask_delete_list", uintptr(unsafe.Pointer(id)), uintptr(unsafe.Pointer(&failure)))
	keepAlive(id)
	return check("DeleteList", returned, err, &failure)
}
