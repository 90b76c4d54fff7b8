// The identity service's routes under /identity/: register, log in with a name and code
// (with a limit on failures per name, counted in the database for every replica), me, a
// fresh code, log out, and the avatars. main()
// routes it beside CompanionServer; the handlers take plain strings so each path is one
// call. Secrets travel only in form bodies and are never logged.
#pragma once

#include <chrono>
#include <string>

#include "IdentityStore.h"

namespace httplib {
class Server;
}

class IdentityService {
public:
    static constexpr int MAX_FAILURES = 5;
    static constexpr std::chrono::seconds FAILURE_WINDOW{60};
    // Fields longer than this are refused before any work (names are far shorter).
    static constexpr std::size_t MAX_FIELD_LENGTH = 256;

    struct Answer {
        int status = 200;
        std::string body;  // JSON
    };

    // The store is not owned and must outlive the service. publicUrl has no trailing "/".
    IdentityService(IdentityStore& store, std::string publicUrl);

    // An absolute "http://" or "https://" address without spaces or control characters.
    static bool ValidPublicUrl(const std::string& url);
    // The absolute avatar address of a user under publicUrl.
    static std::string AvatarUrl(const std::string& publicUrl, const std::string& userId);

    // Null fields are fields the form did not carry.
    Answer Register(const std::string* name);
    Answer LogIn(const std::string* name, const std::string* code);
    Answer Me(const std::string* token);
    Answer NewCode(const std::string* token);
    Answer LogOut(const std::string* token);
    // The PNG of an existing account (path is what follows /identity/avatar/); false for
    // anything else.
    bool Avatar(const std::string& path, std::string& png);

    void Route(httplib::Server& server);

private:
    IdentityStore& _store;
    std::string _publicUrl;
};
