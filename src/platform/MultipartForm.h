// A multipart/form-data body made from an HttpRequest's sections, for HTTP back ends that
// get no form encoder from their library (the browser's fetch). Parts as libcurl sends
// them: a plain field has no type, a file part without one is application/octet-stream.
#pragma once

#include <string>
#include <vector>

struct MultipartSection;

class MultipartForm {
public:
    // The body with the given boundary; the boundary must not occur in any part.
    static std::string Encode(const std::vector<MultipartSection>& sections, const std::string& boundary);
    // A boundary that occurs in no part: a fixed prefix and as many random-looking
    // characters as it takes.
    static std::string BoundaryFor(const std::vector<MultipartSection>& sections);
    // The Content-Type header value for a body with this boundary.
    static std::string ContentType(const std::string& boundary);
};
