#include "platform/MultipartForm.h"

#include <cstdint>

#include "platform/HttpClient.h"

namespace {

// Names and file names go inside a quoted header parameter: quotes and line breaks
// would end it early, so they are escaped as browsers do.
std::string Quoted(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

bool OccursIn(const std::vector<MultipartSection>& sections, const std::string& boundary) {
    for (const MultipartSection& s : sections) {
        if (s.data.find(boundary) != std::string::npos || s.name.find(boundary) != std::string::npos ||
            s.fileName.find(boundary) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string MultipartForm::Encode(const std::vector<MultipartSection>& sections, const std::string& boundary) {
    std::string body;
    for (const MultipartSection& s : sections) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + Quoted(s.name) + "\"";
        if (!s.fileName.empty()) body += "; filename=\"" + Quoted(s.fileName) + "\"";
        body += "\r\n";
        if (!s.contentType.empty()) {
            body += "Content-Type: " + s.contentType + "\r\n";
        } else if (!s.fileName.empty()) {
            body += "Content-Type: application/octet-stream\r\n";
        }
        body += "\r\n";
        body += s.data;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

std::string MultipartForm::BoundaryFor(const std::vector<MultipartSection>& sections) {
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // A fixed sequence is enough: the boundary only has to miss the parts, which are
    // checked, and a fixed one keeps bodies reproducible.
    std::uint32_t state = 0x2545F491u;
    std::string boundary = "------------------------pelmora";
    for (int i = 0; i < 16 || OccursIn(sections, boundary); ++i) {
        state = state * 1664525u + 1013904223u;
        boundary += DIGITS[(state >> 24) % (sizeof(DIGITS) - 1)];
    }
    return boundary;
}

std::string MultipartForm::ContentType(const std::string& boundary) { return "multipart/form-data; boundary=" + boundary; }
