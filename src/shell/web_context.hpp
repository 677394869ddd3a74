#pragma once
// The one web context of the process: the app scheme, and one persistent
// website-data store shared by every window (local storage and its `storage`
// events cross windows).
#include <string>
#include <webkit2/webkit2.h>

namespace velto::shell {

WebKitWebContext* create_web_context(const std::string& data_dir, const std::string& cache_dir,
                                     bool automation);

} // namespace velto::shell
