#pragma once
// The account server calls: the jobs, in the order the numbers compare, the answer each gives, the messages they
// send to the UI thread and the channel those go through.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "kavro_net/account.h"

namespace kavro_editor::account {

using kavro_net::account::Account;
using kavro_net::account::AccountError;
using kavro_net::account::AccountProfile;
using kavro_net::account::AccountState;
using kavro_net::account::AccountUser;

/// The account server calls, in this order (the numbers are compared).
enum class Job : std::uint8_t {
    CheckSession = 0,
    SignIn,
    SignUp,
    SendCode,
    VerifyCode,
    Recover,
    VerifyRecovery,
    SetPassword,
    Mfa,
    MfaRecovery,
    SignOut,
    Rename,
    Profile,
    Photo,
    SetPhoto,
    RemovePhoto,
    Sessions,
    SignOutDevice,
    SignOutOthers,
    Activity,
    MfaEnroll,
    MfaConfirm,
    MfaNewCodes,
    MfaDisable,
    ChangePassword,
    ChangeEmail,
    VerifyEmail,
    DeleteAccount,
};

namespace out {
struct State {
    AccountState state;
};
struct SignUp {
    kavro_net::account::SignUp outcome;
};
struct Finished {};
struct Profile {
    AccountProfile profile;
};
struct Photo {
    std::optional<kavro_net::account::Photo> photo;
};
struct Rows {
    std::vector<kavro_net::account::Value> rows;
};
struct Enroll {
    kavro_net::account::Value reply;
};
struct Codes {
    std::vector<std::string> codes;
};
}  // namespace out

/// The answer of a successful call.
using Out =
    std::variant<out::State, out::SignUp, out::Finished, out::Profile, out::Photo, out::Rows, out::Enroll, out::Codes>;
using Result = tl::expected<Out, AccountError>;
using Message = std::pair<Job, Result>;

/// The messages' channel: any number of senders, one receiver; unbounded.
class Channel {
  public:
    void send(Message message);
    [[nodiscard]] std::optional<Message> take();

  private:
    std::mutex lock_;
    std::deque<Message> queue_;
};

/// Runs one job's client calls and makes its result; any thread.
[[nodiscard]] Result run_job(Account& client, Job job, const std::vector<std::string>& inputs);

}  // namespace kavro_editor::account
