/*
 * Holds the player's login (user id, token, name, picture), reads it from the scene's settings at
 * Init, and changes it through the login dialog, the account panel and LogOut. A non-empty token
 * is what makes a profile available. Requests go out through Post; Poll then looks at the transfer
 * from the scene's dispatcher until it is done and runs the handler. Handlers look up the dialog
 * or panel afresh, since it may have closed in the meantime. Work left on the dispatcher holds the
 * object weakly through _self, so it is dropped once the object is gone.
 */
#include "platform/social/HouseSocialLogin.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "platform/DataFile.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SettingsStore.h"
#include "platform/UrlEscape.h"
#include "platform/social/HouseAccountPanel.h"
#include "platform/social/HouseLoginDialog.h"
#include "platform/text/Utf8.h"

namespace {

// Passed to the HTTP client as the limit for each response, before any parsing.
constexpr std::size_t MAX_ANSWER_BYTES = 16 * 1024;
// A limit in bytes, not characters: 20 code points of at most 4 bytes need 80, so names the dialog
// lets through fit.
constexpr std::size_t MAX_NAME_BYTES = 200;
constexpr std::size_t MAX_ERROR_BYTES = 200;
constexpr std::size_t MAX_PICTURE_BYTES = 2048;
constexpr const char* CANCELLED_RAW = "{\"cancelled\":true}";

// The length must match exactly and capitals are refused, so an empty or cut-off id or token fails
// as well.
bool IsLowerHex(const std::string& s, std::size_t length) {
    if (s.size() != length) return false;
    for (const char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The loop has no step of its own: utf8::Next moves at forward. As in the dialog's name check, a
// properly encoded U+FFFD is not an error.
bool IsValidUtf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t begin = at;
        if (utf8::Next(s, at) == utf8::INVALID && s.substr(begin, at - begin) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

// A text the cards may show: valid UTF-8 of bounded size, without control characters.
bool IsShowable(const std::string& s, std::size_t maxBytes) {
    if (s.size() > maxBytes || !IsValidUtf8(s)) return false;
    for (const char c : s) {
        // The cast matters where char is signed: the first byte of "é", 0xC3, would be -61 there
        // and pass for a control character.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool IsPictureUrl(const std::string& s) {
    // rfind with position 0 looks at the start alone, so this is a prefix test. An empty address
    // fails it.
    return s.size() <= MAX_PICTURE_BYTES && (s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0) &&
           IsShowable(s, MAX_PICTURE_BYTES) && s.find(' ') == std::string::npos;
}

// "XXXX-XXXX" from the code alphabet.
bool IsCode(const std::string& s) {
    // I, L, O, 0 and 1 are not in it. "AB2C-9XYZ" passes; "ab2c-9xyz" and "AB1C-9XYZ" do not.
    static constexpr std::string_view ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    if (s.size() != 9 || s[4] != '-') return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i != 4 && ALPHABET.find(s[i]) == std::string_view::npos) return false;
    }
    return true;
}

// Null when the key is missing or its value is not a string. The pointer leads into json, so it
// holds only while json lives and that member is not erased.
const std::string* StringField(const nlohmann::json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

// What one request needs between two looks at it. The functions posted to the dispatcher share it,
// so it goes away with the last of them.
struct HouseSocialLogin::Pending {
    std::weak_ptr<HouseSocialLogin*> owner;
    std::shared_ptr<HttpTransfer> transfer;
    Handler handler;
    Scene* scene = nullptr;
};

HouseSocialLogin::HouseSocialLogin() : HouseSocialLogin(Settings{}) {}
// _self points at this object without keeping it alive: when the object dies the shared pointer
// goes, and each weak copy can no longer be locked.
HouseSocialLogin::HouseSocialLogin(Settings settings)
    : _settings(std::move(settings)), _self(std::make_shared<HouseSocialLogin*>(this)) {}
HouseSocialLogin::~HouseSocialLogin() {
    // Their buttons call back into this SDK: they go down with it.
    if (Scene* scene = Scene::Current()) {
        // Close calls nothing back, so the game's login callback is not run from the destructor.
        if (HouseLoginDialog* dialog = HouseLoginDialog::Showing(*scene)) dialog->Close();
        if (HouseAccountPanel* panel = HouseAccountPanel::Showing(*scene)) panel->Close();
    }
}

// True means the request was handed to the client, not that it succeeded; false means there was no
// scene. The handler gets failures too, through the response's outcome. It is not called at all if
// this object or the scene goes first.
bool HouseSocialLogin::Post(const char* path, const std::vector<std::pair<std::string, std::string>>& fields,
                            Handler handler) {
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Error("HouseSocialLogin: no scene; %s is not sent", path);
        return false;
    }
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = "http://" + _settings.host + path;
    request.bodyKind = HttpRequest::BodyKind::Raw;
    request.contentType = "application/x-www-form-urlencoded";
    for (const auto& [key, value] : fields) {
        // Joins the fields as a form body: a=1 and b=2 become "a=1&b=2". Only values are escaped,
        // so keys must be plain names.
        if (!request.body.empty()) request.body += '&';
        request.body += key + "=" + UrlEscape(value);
    }
    request.timeoutMs = _settings.timeoutMs;
    request.maxResponseBytes = MAX_ANSWER_BYTES;
    // A client given in the settings takes the place of the shared default one.
    IHttpClient& http = _settings.http ? *_settings.http : HttpClient::Default();
    auto transfer = http.Send(std::move(request));
    if (!handler) return true;  // nobody waits for it (logout)
    auto pending = std::make_shared<Pending>();
    pending->owner = _self;
    pending->transfer = std::move(transfer);
    pending->handler = std::move(handler);
    pending->scene = scene;
    scene->dispatcher.Post([pending] { Poll(pending); });
    return true;
}

void HouseSocialLogin::Poll(const std::shared_ptr<Pending>& pending) {
    // Looked at once a frame by the scene that sent it; a scene that goes drops it.
    auto owner = pending->owner.lock();
    // The handler may hold a plain this, so it must not run once the owner is gone. Returning
    // without posting again lets go of the request.
    if (!owner) return;
    if (!pending->transfer->done()) {
        // Posts itself again instead of waiting, so the frame is not held up by a slow server.
        pending->scene->dispatcher.Post([pending] { Poll(pending); });
        return;
    }
    pending->handler(pending->transfer->response());
}

// Picks the text for the player. The server's own "error" is used when it is a non-empty, showable
// string of at most 200 bytes; no connection gives UNREACHABLE and everything else BAD_ANSWER.
std::string HouseSocialLogin::ErrorMessage(const HttpResponse& response) {
    if (response.outcome == HttpOutcome::TransportFailure) return UNREACHABLE;
    nlohmann::json json;
    std::string error;
    if (DataFile::ParseJson(response.body, json, error, true) && json.is_object()) {
        const std::string* message = StringField(json, "error");
        if (message && !message->empty() && IsShowable(*message, MAX_ERROR_BYTES)) return *message;
    }
    Log::Error("HouseSocialLogin: HTTP %ld without a readable error", response.status);
    return BAD_ANSWER;
}

// All or nothing: out and rawResult are written only after each required field has passed.
// wantCode is set for a new account, whose code must be shown. error is a text for the log.
bool HouseSocialLogin::ParseAccount(const std::string& body, bool wantCode, Account& out, std::string& rawResult,
                                    std::string& error) {
    nlohmann::json json;
    if (!DataFile::ParseJson(body, json, error, true)) return false;
    if (!json.is_object()) {
        error = "the answer is not a JSON object";
        return false;
    }
    const std::string* userId = StringField(json, "userId");
    const std::string* name = StringField(json, "name");
    const std::string* picture = StringField(json, "picture");
    const std::string* token = StringField(json, "accessToken");
    const std::string* code = StringField(json, "code");
    if (!userId || !IsLowerHex(*userId, 32)) {
        error = "no userId of 32 hex digits";
        return false;
    }
    if (!token || !IsLowerHex(*token, 64)) {
        // The log line gives the expected form and leaves out what came, since the token is the
        // login itself.
        error = "no accessToken of 64 hex digits";  // never its value
        return false;
    }
    if (!name || name->empty() || !IsShowable(*name, MAX_NAME_BYTES)) {
        error = "no readable name";
        return false;
    }
    if (wantCode && (!code || !IsCode(*code))) {
        error = "no code of the form XXXX-XXXX";
        return false;
    }
    Account account;
    account.userId = *userId;
    account.name = *name;
    account.accessToken = *token;
    if (code) account.code = *code;
    // A bad picture costs only the picture; the login still goes through without one.
    if (picture && IsPictureUrl(*picture)) {
        account.picture = *picture;
    } else if (picture && !picture->empty()) {
        Log::Error("HouseSocialLogin: the account's picture is not an http(s) address; none is shown");
    }
    // rawResult is handed to the game, so the token and the code are taken out first. The pointers
    // to both are dead from here on; their values were copied into account above.
    json.erase("accessToken");
    json.erase("code");
    // Fields not checked above may hold broken UTF-8, on which dump would throw by default;
    // replace writes U+FFFD instead. The -1 gives compact output on one line.
    rawResult = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out = std::move(account);
    error.clear();
    return true;
}

// ---- Stored login.

void HouseSocialLogin::Store() const {
    Scene* scene = Scene::Current();
    // The settings are reached through the scene; without one the login stays in memory only.
    if (!scene) return;
    ISettingsStore& store = scene->settings();
    store.SetString(KEY_USER_ID, _userId);
    store.SetString(KEY_TOKEN, _token);
    store.SetString(KEY_NAME, _name);
    store.SetString(KEY_PICTURE, _picture);
}

// The members are cleared before the scene is looked up, so the player counts as logged out even
// when there is none.
void HouseSocialLogin::Forget() {
    _userId.clear();
    _token.clear();
    _name.clear();
    _picture.clear();
    if (Scene* scene = Scene::Current()) {
        ISettingsStore& store = scene->settings();
        for (const char* key : {KEY_USER_ID, KEY_TOKEN, KEY_NAME, KEY_PICTURE}) store.DeleteKey(key);
    }
}

// Replaces all four values together, so a name or picture of an earlier account cannot stay beside
// a new token.
void HouseSocialLogin::Accept(const Account& account) {
    _userId = account.userId;
    _token = account.accessToken;
    _name = account.name;
    _picture = account.picture;
    // Stored at once: a game closed on the code screen keeps the account it made.
    Store();
}

// ---- Init.

void HouseSocialLogin::Init(InitCallback onInitComplete, HideUnityCallback onHideUnity) {
    _onInit = std::move(onInitComplete);
    _onHide = std::move(onHideUnity);
    // Marks this call of Init. If it gets 5 and a second Init makes it 6, the answer to the first
    // still carries 5, changes nothing and completes nothing.
    const int generation = ++_initGeneration;
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Error("HouseSocialLogin: Init without a scene; it cannot complete");
        return;
    }
    ISettingsStore& store = scene->settings();
    _userId = store.GetString(KEY_USER_ID);
    _token = store.GetString(KEY_TOKEN);
    _name = store.GetString(KEY_NAME);
    _picture = store.GetString(KEY_PICTURE);
    // One of the two is enough to start the check, so half a login, such as an id without a token,
    // is found damaged and forgotten too.
    if (!_userId.empty() || !_token.empty()) {
        if (!IsLowerHex(_userId, 32) || !IsLowerHex(_token, 64)) {
            Log::Error("HouseSocialLogin: the stored login is damaged; it is forgotten");
            Forget();
        } else {
            // The name and picture are only for display: a bad one is emptied and the login kept,
            // and the answer from /identity/me can fill it again.
            if (!IsShowable(_name, MAX_NAME_BYTES)) _name.clear();
            if (!IsPictureUrl(_picture)) _picture.clear();
        }
    }
    if (_token.empty()) {
        // Nothing to confirm, yet completion still goes through the dispatcher, so the game's
        // callback does not run inside its own call to Init.
        scene->dispatcher.Post([owner = std::weak_ptr<HouseSocialLogin*>(_self), generation] {
            if (auto self = owner.lock()) (*self)->CompleteInit(generation);
        });
        return;
    }
    // The player may log out or change accounts while the request is out. The answer is about this
    // token, so it is used only if the token is still the current one.
    const std::string asked = _token;
    Post("/identity/me", {{"token", _token}}, [this, generation, asked](const HttpResponse& r) {
        if (generation == _initGeneration && _token == asked) {
            // Only a 401 ends the login. A 500 or a lost connection says nothing about the token,
            // so those keep it.
            if (r.outcome == HttpOutcome::HttpError && r.status == 401) {
                Log::Info("HouseSocialLogin: the stored login is no longer valid; it is forgotten");
                Forget();
            } else if (r.outcome == HttpOutcome::Success) {
                nlohmann::json json;
                std::string error;
                const bool parsed = DataFile::ParseJson(r.body, json, error, true) && json.is_object();
                const std::string* userId = parsed ? StringField(json, "userId") : nullptr;
                const std::string* name = parsed ? StringField(json, "name") : nullptr;
                const std::string* picture = parsed ? StringField(json, "picture") : nullptr;
                // The answer must be about the stored user; another userId is treated as a wrong
                // answer and does not replace the name.
                if (userId && *userId == _userId && name && !name->empty() && IsShowable(*name, MAX_NAME_BYTES)) {
                    _name = *name;
                    // An answer without a usable picture clears the old one, unlike a failed
                    // request, which leaves it.
                    _picture = picture && IsPictureUrl(*picture) ? *picture : std::string();
                    Store();
                } else {
                    Log::Error("HouseSocialLogin: /identity/me gave a wrong answer; the stored login is kept");
                }
            } else {
                // Offline or a server in trouble: the player stays logged in.
                Log::Info("HouseSocialLogin: cannot confirm the stored login (%s); it is kept",
                          r.error.empty() ? "no answer" : r.error.c_str());
            }
        }
        // Runs whatever the answer was, so a game waiting for Init is not stuck when the player is
        // offline.
        CompleteInit(generation);
    });
}

void HouseSocialLogin::CompleteInit(int generation) {
    if (generation != _initGeneration) return;  // a later Init completes instead
    // Set before the callback, which may already ask for it.
    _initialized = true;
    // A copy is called because the callback may call Init again, which replaces _onInit while it
    // would still be running.
    InitCallback done = _onInit;
    if (done) done();
}

// Tells the game whether it is in view: false when a card opens over it, true when the card is
// gone. With later set, the call is put off through the dispatcher.
void HouseSocialLogin::SetGameShown(bool shown, bool later) {
    if (!later) {
        HideUnityCallback hide = _onHide;
        if (hide) hide(shown);
        return;
    }
    // Asked from inside a call of the game's (LogIn, ShowAccount, LogOut): told next frame.
    if (Scene* scene = Scene::Current()) {
        scene->dispatcher.Post([owner = std::weak_ptr<HouseSocialLogin*>(_self), shown] {
            if (auto self = owner.lock()) (*self)->SetGameShown(shown, false);
        });
    }
}

// ---- Login dialog.

void HouseSocialLogin::LogInWithReadPermissions(const std::vector<std::string>&, LoginCallback callback) {
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Error("HouseSocialLogin: no scene; the login dialog cannot open");
        return;
    }
    // A second login while the dialog is up is answered with an error through the dispatcher. The
    // first one keeps its callback and its dialog.
    if (_loginCallback && HouseLoginDialog::Showing(*scene)) {
        scene->dispatcher.Post([cb = std::move(callback)] {
            LoginResult result;
            result.error = "a login dialog is already open";
            if (cb) cb(result);
        });
        return;
    }
    // A callback without a dialog up belongs to a login that can no longer finish. It is replaced
    // without being called.
    if (_loginCallback) Log::Info("HouseSocialLogin: an earlier login dialog went with its scene; it is dropped");
    _loginCallback = std::move(callback);
    _rawResult.clear();
    HouseLoginDialog::Callbacks callbacks;
    callbacks.onRegister = [this](const std::string& name) { Register(name); };
    callbacks.onLogin = [this](const std::string& name, const std::string& code) { LogInWithCode(name, code); };
    callbacks.onCancel = [this] {
        // The dialog is already closed here. The game is shown before the answer, so a callback
        // that opens another card has its later "hidden" come last.
        SetGameShown(true, false);
        LoginResult result;
        result.cancelled = true;
        result.rawResult = CANCELLED_RAW;
        AnswerLogin(result);
    };
    callbacks.onDone = [this] {
        SetGameShown(true, false);
        LoginResult result;
        // Register put this aside when the account was made; the login is answered only now, after
        // OK on the code screen.
        result.rawResult = std::move(_rawResult);
        // A moved-from string has no promised content, so it is emptied explicitly.
        _rawResult.clear();
        AnswerLogin(result);
    };
    HouseLoginDialog::Open(*scene, std::move(callbacks));
    SetGameShown(false, true);
}

// Takes the callback out before calling it, so the callback can start a new login. Moving alone
// does not promise an empty function, hence the nullptr; LogInWithReadPermissions reads it as "no
// login waiting".
void HouseSocialLogin::AnswerLogin(const LoginResult& result) {
    LoginCallback done = std::move(_loginCallback);
    _loginCallback = nullptr;
    if (done) done(result);
}

void HouseSocialLogin::Register(const std::string& name) {
    Post("/identity/register", {{"name", name}}, [this](const HttpResponse& r) {
        Scene* scene = Scene::Current();
        HouseLoginDialog* dialog = scene ? HouseLoginDialog::Showing(*scene) : nullptr;
        // The answer comes frames later, and the dialog may have been closed or gone with its
        // scene by then.
        if (!dialog) return;
        if (r.outcome != HttpOutcome::Success) {
            Log::Info("HouseSocialLogin: register failed (%s)", r.error.empty() ? "no answer" : r.error.c_str());
            dialog->ShowError(ErrorMessage(r));
            return;
        }
        Account account;
        std::string raw, error;
        // Here a code is required: the screen that follows has nothing else to offer for logging
        // in another device.
        if (!ParseAccount(r.body, true, account, raw, error)) {
            Log::Error("HouseSocialLogin: register answer refused: %s", error.c_str());
            dialog->ShowError(BAD_ANSWER);
            return;
        }
        Accept(account);
        // Kept for onDone, as the game gets no answer while the code screen is up.
        _rawResult = std::move(raw);
        Log::Info("HouseSocialLogin: account made for user %s", account.userId.c_str());
        dialog->ShowCode(account.name, account.code);
    });
}

// Unlike Register there is no code screen: a good answer closes the dialog and answers the game in
// the same step. A refused one goes back to the form through ShowError.
void HouseSocialLogin::LogInWithCode(const std::string& name, const std::string& code) {
    Post("/identity/login", {{"name", name}, {"code", code}}, [this](const HttpResponse& r) {
        Scene* scene = Scene::Current();
        HouseLoginDialog* dialog = scene ? HouseLoginDialog::Showing(*scene) : nullptr;
        if (!dialog) return;
        if (r.outcome != HttpOutcome::Success) {
            Log::Info("HouseSocialLogin: login failed (%s)", r.error.empty() ? "no answer" : r.error.c_str());
            dialog->ShowError(ErrorMessage(r));
            return;
        }
        Account account;
        std::string raw, error;
        if (!ParseAccount(r.body, false, account, raw, error)) {
            Log::Error("HouseSocialLogin: login answer refused: %s", error.c_str());
            dialog->ShowError(BAD_ANSWER);
            return;
        }
        Accept(account);
        Log::Info("HouseSocialLogin: logged in as user %s", account.userId.c_str());
        // Closed before the game is told, so the callback finds no dialog in its way if it logs in
        // again.
        dialog->Close();
        SetGameShown(true, false);
        LoginResult result;
        result.rawResult = std::move(raw);
        AnswerLogin(result);
    });
}

// ---- Logout and the account panel.

void HouseSocialLogin::LogOut() {
    // Copied because Forget clears the member and the request below still needs it.
    const std::string token = _token;
    Forget();
    if (Scene* scene = Scene::Current()) {
        if (HouseAccountPanel* panel = HouseAccountPanel::Showing(*scene)) {
            panel->Close();
            // Only when a panel was up, since otherwise the game was not hidden by one. Put off,
            // as the game is inside its own LogOut call.
            SetGameShown(true, true);
        }
    }
    // No handler: the player is already logged out here, whatever the server answers.
    if (!token.empty()) Post("/identity/logout", {{"token", token}}, nullptr);
}

std::optional<AccessToken> HouseSocialLogin::CurrentAccessToken() const {
    if (_token.empty()) return std::nullopt;
    return AccessToken{_userId, _token};
}

// The token decides, not the name: a profile may come back with an empty name or picture if the
// stored ones were unusable.
std::optional<SocialProfile> HouseSocialLogin::CurrentProfile() const {
    if (_token.empty()) return std::nullopt;
    return SocialProfile{_userId, _name, _picture};
}

void HouseSocialLogin::ShowAccount() {
    Scene* scene = Scene::Current();
    if (!scene || !IsLoggedIn()) return;
    HouseAccountPanel::Callbacks callbacks;
    // The panel stays busy after this until RequestCode brings it a code or an error.
    callbacks.onNewCode = [this] { RequestCode(); };
    callbacks.onClose = [this] { SetGameShown(true, false); };
    HouseAccountPanel::Open(*scene, _name, std::move(callbacks));
    SetGameShown(false, true);
}

void HouseSocialLogin::RequestCode() {
    // Without a token the && stops before Post, so nothing is sent. The handler captures nothing,
    // as it works only on the panel it looks up.
    const bool sent = !_token.empty() && Post("/identity/code", {{"token", _token}}, [](const HttpResponse& r) {
        Scene* scene = Scene::Current();
        HouseAccountPanel* panel = scene ? HouseAccountPanel::Showing(*scene) : nullptr;
        if (!panel) return;
        if (r.outcome != HttpOutcome::Success) {
            Log::Info("HouseSocialLogin: no new code (%s)", r.error.empty() ? "no answer" : r.error.c_str());
            panel->ShowError(ErrorMessage(r));
            return;
        }
        nlohmann::json json;
        std::string error;
        // code points into json, which therefore has to live until ShowCode below.
        const std::string* code = DataFile::ParseJson(r.body, json, error, true) && json.is_object()
                                      ? StringField(json, "code")
                                      : nullptr;
        if (!code || !IsCode(*code)) {
            Log::Error("HouseSocialLogin: /identity/code gave no code of the form XXXX-XXXX");
            panel->ShowError(BAD_ANSWER);
            return;
        }
        panel->ShowCode(*code);
    });
    // Nothing was sent, so no handler will come; the error is what takes the panel out of its busy
    // state.
    if (!sent) {
        if (Scene* scene = Scene::Current()) {
            if (HouseAccountPanel* panel = HouseAccountPanel::Showing(*scene)) panel->ShowError("Not logged in.");
        }
    }
}
