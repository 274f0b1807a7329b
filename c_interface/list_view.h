#pragma once

// A C list seen as the C++ description, pointing at the caller's texts for the length of a call;
// shared by publishing and the receiver. Private to the DLL.

#include "c_layer.h"

#include <vector>

namespace jumptask::c_layer {

struct ListView {
    std::vector<JumpItem> tasks;
    std::vector<std::vector<JumpItem>> items;
    std::vector<JumpCategory> categories;
    JumpList list;
};

// Checks what C cannot state (versions, flags, known categories, null arrays, text lengths, counts past
// the C++ bounds, which C++ refuses with its own step) and fills `view`; JUMPTASK_OK or the refusal,
// written to `error`. May throw std::bad_alloc: call it inside Guarded.
jumptask_result ViewOf(const jumptask_list& given, ListView& view, jumptask_error* error);

// A publication record the DLL may fill: a known version, and room where it says so.
jumptask_result CheckPublication(const jumptask_publication* record, jumptask_error* error) noexcept;

// The C++ result into the caller's record (never past its capacities), and the failure into `error`.
jumptask_result
ReportPublication(const JumpListResult& result, jumptask_publication* record, jumptask_error* error) noexcept;

} // namespace jumptask::c_layer
