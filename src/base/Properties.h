#pragma once

namespace pellamy {

// Stores `value` in `field` and emits `changed` of `owner` when it differs:
// the one way a published property changes.
template<typename Owner, typename T, typename Value>
void setAndNotify(Owner *owner, T &field, const Value &value, void (Owner::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(owner->*changed)();
}

} // namespace pellamy
