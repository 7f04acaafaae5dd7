#include <array>
#include <cstdlib>
#include <utility>

#include "kavro_editor/account/account_ui.h"
#include "kavro_editor/account/secrets.h"
#include "kavro_editor/flavor.h"
#include "kavro_os/process.h"

namespace kavro_editor::account {

namespace net = kavro_net::account;

std::string error_words(const AccountError& error) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> WORDS{{
        {"offline", "Kavro can’t reach its server. Check the internet connection and try again."},
        {"stalled", "The Kavro server stopped answering. Try again."},
        {"email_taken", "An account with this email already exists. Sign in instead."},
        {"file_invalid", "Choose a JPEG, PNG or WebP picture."},
        {"code_invalid", "That code is wrong or too old. Ask for a new one."},
        {"server_error", "The Kavro server had a problem. Try again in a minute."},
        {"weak_password", "Use a password of at least 8 characters."},
        {"same_password", "The new password is the same as the old one."},
        {"wrong_password", "The current password is wrong."},
        {"account_blocked",
         "This account is blocked. If you think it’s a mistake, ask the person who invited you to Kavro."},
        {"password_leaked", "This password is in lists of leaked passwords. Choose another one."},
        {"invalid_request", "Check what you typed and try again."},
        {"mfa_code_invalid", "That code is wrong or too old."},
        {"invalid-argument", "Check what you typed and try again."},
        {"too_many_requests", "Too many tries. Wait a few minutes and try again."},
        {"invalid_credentials", "Wrong email or password."},
        {"email_not_confirmed", "This email isn’t confirmed yet. Sign in with an emailed code to confirm it."},
        {"secrets-unavailable", "This computer’s keychain isn’t available, so Kavro can’t keep you signed in."},
    }};
    for (const auto& [code, words] : WORDS) {
        if (error.code == code) return std::string(words);
    }
    return "Something went wrong. Try again.";
}

std::shared_ptr<Account> real_account(const std::filesystem::path& data_folder, std::optional<std::string> base) {
    kavro_net::http::HttpOptions http;
    http.timeout = std::chrono::seconds(15);
    net::AccountOptions o;
    if (base) o.base = std::move(*base);
    o.transport = std::make_shared<kavro_net::http::HttpClient>(http);
    o.store = secret_store("account");
    const auto system = kavro_os::process::system_version();
    o.user_agent = net::user_agent_on(KAVRO_VERSION, system.name, system.version, kavro_os::process::arch());
    o.device = net::device_id(data_folder);
    o.app = std::string(flavor::edition(flavor::FLAVOR.load()).server_word);
    return std::make_shared<Account>(std::move(o));
}

AccountUser test_user() { return AccountUser{"test-account", "test@kavro.invalid", "Test", ""}; }

Out test_answer(Job job, std::optional<AccountState>& state) {
    switch (job) {
        case Job::CheckSession:
            return out::State{state ? *state : AccountState{net::SignedOut{}}};
        case Job::SignIn:
        case Job::VerifyCode:
        case Job::Mfa:
        case Job::MfaRecovery:
        case Job::Rename:
        case Job::VerifyEmail:
            return out::State{net::SignedIn{test_user(), false}};
        case Job::SignOut:
        case Job::DeleteAccount:
            state = AccountState{net::SignedOut{}};
            return out::Finished{};
        case Job::Profile:
            return out::Profile{AccountProfile{test_user(), true, std::nullopt, std::nullopt, false}};
        case Job::Photo:
            return out::Photo{std::nullopt};
        case Job::Sessions:
        case Job::Activity:
            return out::Rows{};
        case Job::MfaEnroll: {
            kavro_net::account::Value v =
                boost::json::object{{"factorId", "test"}, {"qrCode", ""}, {"secret", ""}, {"uri", ""}};
            return out::Enroll{std::move(v)};
        }
        case Job::MfaConfirm:
        case Job::MfaNewCodes:
            return out::Codes{};
        default:
            return out::Finished{};
    }
}

}  // namespace kavro_editor::account
