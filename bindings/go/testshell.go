package jumptask

// The shell double's records (<jumptask/testing.h>, jumptask_test_shell_read and _activity), laid out
// as the header's JUMPTASK_LAYOUTS says and checked against it; the package does not wrap the double
// yet.

type committedItemRecord struct {
	title            *uint16
	path             *uint16
	arguments        *uint16
	workingDirectory *uint16
	description      *uint16
	iconPath         *uint16
	iconIndex        int32
	flags            uint32
	filePath         *uint16
}

type committedCategoryRecord struct {
	kind      uint32
	title     *uint16
	items     *committedItemRecord
	itemCount uintptr
}

type committedListRecord struct {
	version        uint32
	appUserModelID *uint16
	categories     *committedCategoryRecord
	categoryCount  uintptr
}

type shellActivityRecord struct {
	listsCreated   uint32
	listsBegun     uint32
	listsCommitted uint32
	listsAborted   uint32
	listsDeleted   uint32
}
