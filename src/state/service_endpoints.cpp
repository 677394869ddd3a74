/*
 * Fills a record from the build-time values; the limits and the clock keep their member defaults.
 */
#include "state/service_endpoints.hpp"

#include "lib/config.hpp"

namespace velto {

ServiceEndpoints compiled_service_endpoints() {
    ServiceEndpoints service;
    service.api_base = API_BASE;
    service.notify_base = NOTIFY_BASE;
    service.speedtest_url = SPEEDTEST_URL;
    service.support_address = SUPPORT_ADDRESS;
    return service;
}

} // namespace velto
