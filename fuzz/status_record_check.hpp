#pragma once
// The system-status record's own rules, whichever source it was built from.
#include "commands/system_status.hpp"
#include "fuzz_check.hpp"

namespace velto::fuzz {

// The command never fails; its record writes out (UTF-8 in, so no replaced
// byte reaches the page), and absent parts leave their fields null.
inline const OrderedJson& check_status_record(const CommandResult& result) {
    FUZZ_CHECK(result.ok && result.record);
    const OrderedJson& record = *result.record;
    (void)record.dump();
    if (!record["has_battery"].get<bool>()) {
        FUZZ_CHECK(record["battery_percent"].is_null() && record["battery_charging"].is_null());
    }
    if (!record["wifi_connected"].get<bool>()) FUZZ_CHECK(record["wifi_name"].is_null());
    return record;
}

} // namespace velto::fuzz
