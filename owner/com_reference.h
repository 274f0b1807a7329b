#pragma once

// One reference to a COM object, released at the end of its scope; private to the owner's library.

namespace jumptask {

template <typename Interface> class Reference {
public:
    Reference() noexcept = default;
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;
    ~Reference() {
        if (object != nullptr) {
            object->Release();
        }
    }
    Interface* operator->() const noexcept { return object; }
    Interface* get() const noexcept { return object; }
    Interface** out() noexcept { return &object; }

private:
    Interface* object = nullptr;
};

} // namespace jumptask
