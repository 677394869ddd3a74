#pragma once
// The parts of a multipart form as a loopback server received them, in order.
#include "support/loopback_server.hpp"

#include <string>
#include <vector>

namespace velto::test {

struct Part {
    std::string name;
    std::string filename;
    std::string content_type;
    std::string content;
};

// Reads the request's body part by part; empty when it is not a multipart form.
inline std::vector<Part> read_form(const httplib::Request& req,
                                   const httplib::ContentReader& read) {
    std::vector<Part> parts;
    if (!req.is_multipart_form_data()) return parts;
    read(
        [&](const httplib::MultipartFormData& head) {
            parts.push_back({head.name, head.filename, head.content_type, {}});
            return true;
        },
        [&](const char* data, size_t size) {
            parts.back().content.append(data, size);
            return true;
        });
    return parts;
}

} // namespace velto::test
